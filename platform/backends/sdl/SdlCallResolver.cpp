#include "platform/backends/sdl/SdlCallResolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Log.h"
#include "platform/render/SpriteRasterizer.h"
#include "platform/render/SpriteSizing.h"
#include "platform/text/TextBlock.h"

namespace vorlix {
namespace {

constexpr std::uint32_t WHITE = 0xFFFFFFu;
constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;

// The history key of a tint per sprite (Sprite::Count for text). Bit 24 keeps it apart
// from the size keys, whose low 32 bits are clear.
std::uint64_t TintKey(Sprite sprite, std::uint32_t rgb) {
    return SdlTextureCache::SizeKey(sprite, 0, 0) | (std::uint64_t{1} << 24) | rgb;
}

bool IsRotated(float degrees) {
    return degrees != 0.0f && std::fmod(degrees, 360.0f) != 0.0f;  // most draws are not turned
}

Rect ClampCrop(const Rect& crop) {
    const float x0 = std::clamp(crop.x, 0.0f, 1.0f);
    const float y0 = std::clamp(crop.y, 0.0f, 1.0f);
    const float x1 = std::clamp(crop.Right(), 0.0f, 1.0f);
    const float y1 = std::clamp(crop.Bottom(), 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}

// std::lround's whole number (halves away from zero), without the library call for the values
// a screen has: below 2^22 the fraction is exact. Every sprite rounds several times a frame.
int Round(float value) {
    if (std::fabs(value) < 4194304.0f) {
        const int whole = static_cast<int>(value);
        const float fraction = value - static_cast<float>(whole);
        return whole + (fraction >= 0.5f) - (fraction <= -0.5f);
    }
    return static_cast<int>(std::lround(value));
}

struct Extent {
    float minX;
    float minY;
    float maxX;
    float maxY;
};

// The corners of `r` turned by `degrees` clockwise (y down) about `pivot`, clockwise from
// the top left, into `corners`; returns their bounding box.
Extent TurnCorners(const Rect& r, float degrees, Vector2 pivot, float (&corners)[8]) {
    const float cs = std::cos(degrees * RADIANS_PER_DEGREE);
    const float sn = std::sin(degrees * RADIANS_PER_DEGREE);
    Extent box{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
               -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const Vector2 points[4] = {
        {r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = points[i] - pivot;
        const float x = corners[2 * i] = pivot.x + d.x * cs - d.y * sn;
        const float y = corners[2 * i + 1] = pivot.y + d.x * sn + d.y * cs;
        box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x),
               std::max(box.maxY, y)};
    }
    return box;
}

Extent TurnedBox(const Rect& r, float degrees, Vector2 pivot) {
    float corners[8];
    return TurnCorners(r, degrees, pivot, corners);
}

// The part of `dest`, as a fraction of it, that can show in a width x height output once
// turned by `degrees` clockwise about `pivot`: the output's corners turned back into the
// frame of the unturned rectangle bound it. Drawing only that part keeps a huge sprite (a
// transition grown past the screen) from costing in proportion to its full size.
Rect VisibleFraction(const Rect& dest, float degrees, Vector2 pivot, float width, float height) {
    Extent seen{0.0f, 0.0f, width, height};
    if (IsRotated(degrees)) {
        seen = TurnedBox({0.0f, 0.0f, width, height}, -degrees, pivot);
    }
    const float x0 = std::clamp((seen.minX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y0 = std::clamp((seen.minY - dest.y) / dest.height, 0.0f, 1.0f);
    const float x1 = std::clamp((seen.maxX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y1 = std::clamp((seen.maxY - dest.y) / dest.height, 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

SdlCallResolver::SdlCallResolver(SdlTextureCache& textures, SdlFonts& fonts, bool software,
                                 SdlRenderStats& stats)
    : mTextures(textures), mFonts(fonts), mSoftware(software), mStats(stats) {}

void SdlCallResolver::StartFrame(std::uint64_t frame, float width, float height) {
    mFrame = frame;
    mWidth = width;
    mHeight = height;
}

void SdlCallResolver::Resolve(const DrawCommand& command, std::vector<SdlDrawCall>& calls) {
    if (command.color.AlphaByte() == 0) {
        return;
    }
    const Rect& d = command.dest;
    const Rect& c = command.crop;
    if (!std::isfinite(d.x + d.y + d.width + d.height + c.x + c.y + c.width + c.height +
                       command.rotation + command.pivot.x + command.pivot.y + command.textScale)) {
        if (!mWarnedNonFinite) {
            Log::Error("Renderer: skipping draws with a non-finite position, size, fill or angle");
            mWarnedNonFinite = true;
        }
        return;
    }
    mCalls = &calls;
    const std::size_t first = calls.size();
    if (command.kind == DrawKind::Text) {
        ResolveText(command);
    } else if (command.sprite == Sprite::None) {
        ResolveRectangle(command);
    } else {
        ResolveSprite(command);
    }
    if (command.ambient) {
        for (std::size_t i = first; i < calls.size(); ++i) {
            calls[i].ambient = true;
        }
    }
    mCalls = nullptr;
}

void SdlCallResolver::ResolveRectangle(const DrawCommand& command) {
    const Rect r = command.dest.Sub(ClampCrop(command.crop));
    const Color c = command.color.Clamped();
    SdlDrawCall call;
    call.r = Color::ToByte(c.r);
    call.g = Color::ToByte(c.g);
    call.b = Color::ToByte(c.b);
    call.a = c.AlphaByte();
    if (!IsRotated(command.rotation)) {
        const int x0 = Round(r.x);
        const int y0 = Round(r.y);
        const int x1 = Round(r.Right());
        const int y1 = Round(r.Bottom());
        if (x1 <= x0 || y1 <= y0) {
            return;
        }
        call.kind = SdlDrawCall::Kind::Fill;
        call.dst[0] = static_cast<float>(x0);
        call.dst[1] = static_cast<float>(y0);
        call.dst[2] = static_cast<float>(x1 - x0);
        call.dst[3] = static_cast<float>(y1 - y0);
        call.bounds = {x0, y0, x1, y1};
        mCalls->push_back(call);
        return;
    }
    // SDL's software renderer would build a turned surface for a turned copy on every draw,
    // and fills triangles pixel by pixel: there a turned rectangle is filled by rows instead.
    const Extent box = TurnCorners(r, command.rotation, command.pivot, call.corners);
    if (box.maxX < 0.0f || box.maxY < 0.0f || box.minX > mWidth || box.minY > mHeight) {
        return;
    }
    call.kind = mSoftware ? SdlDrawCall::Kind::TurnedFill : SdlDrawCall::Kind::Triangles;
    const auto lo = [](float v) { return static_cast<int>(std::floor(v)) - 1; };
    const auto hi = [](float v) { return static_cast<int>(std::ceil(v)) + 1; };
    call.bounds = {lo(box.minX), lo(box.minY), hi(box.maxX), hi(box.maxY)};
    mCalls->push_back(call);
}

void SdlCallResolver::ResolveSprite(const DrawCommand& command) {
    const int w = Round(command.dest.width);
    const int h = Round(command.dest.height);
    const Rect crop = ClampCrop(command.crop);
    if (w < 1 || h < 1 || crop.width <= 0.0f || crop.height <= 0.0f) {
        return;
    }
    const bool rotated = IsRotated(command.rotation);
    const Rect& dest = command.dest;
    Rect visible = FULL_CROP;
    if (rotated || dest.x < 0.0f || dest.y < 0.0f || dest.Right() > mWidth ||
        dest.Bottom() > mHeight) {
        visible = VisibleFraction(dest, command.rotation, command.pivot, mWidth, mHeight);
        if (visible.Right() <= crop.x || visible.x >= crop.Right() || visible.Bottom() <= crop.y ||
            visible.y >= crop.Bottom()) {
            return;  // nothing of it on screen: not even a texture to make
        }
    }
    // Dust comes in many sizes and takes the level's colours: a tinted texture of each size
    // would be made again at every level change, so it is always modulated from white.
    const Tint tint = command.sprite == Sprite::Particle
                          ? Tint{WHITE, true, false}
                          : ChooseTint(command.color, TintKey(command.sprite, command.color.Rgb24()));

    // A size already rasterised or drawn on the frame before is steady: worth an exact
    // bitmap. Anything else is in motion and takes a bucket bitmap.
    const Texture* texture = nullptr;
    bool colorMod = tint.colorMod;
    const bool quickAndLarge =
        SpriteRasterizer::QuickAtAnySize(command.sprite) &&
        static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 >=
            SdlTextureCache::LARGE_TEXTURE_BYTES;
    if (w <= MAX_EXACT_SIZE && h <= MAX_EXACT_SIZE) {
        texture = mTextures.FindSprite(command.sprite, w, h, tint.rgb);
        if (!texture) {
            const bool steady =
                mHistory.Note(SdlTextureCache::SizeKey(command.sprite, w, h), mFrame);
            if (mExactAtOnce || mPreparing || steady || mTextures.HasBitmap(command.sprite, w, h)) {
                texture = SpriteTexture(command.sprite, w, h, tint, colorMod);
            } else if (quickAndLarge) {
                // A card in motion: drawn afresh at its size into a scratch texture, sharper
                // and at a third of the cost of stretching a bucket bitmap to it.
                const bool modulate = tint.colorMod || tint.unsteady;
                texture = mTextures.RasterizedScratch(command.sprite, w, h,
                                                      modulate ? WHITE : tint.rgb);
                colorMod = texture != nullptr ? modulate : tint.colorMod;
            }
        }
        if (mPreparingMotion && quickAndLarge) {
            // The animation that comes from this held size will want the scratch texture.
            mTextures.ReserveScratch(w, h);
        }
    }
    if (!texture) {
        int bucketWidth = 0;
        int bucketHeight = 0;
        SpriteSizing::BucketSize(w, h, bucketWidth, bucketHeight);
        colorMod = tint.colorMod;
        texture = SpriteTexture(command.sprite, bucketWidth, bucketHeight, tint, colorMod);
        if (!texture) {
            return;
        }
    }

    // The fill crop rounds to the nearest texel; the visible part widens to whole texels so
    // that nothing on screen is cut off.
    const float tw = static_cast<float>(texture->width);
    const float th = static_cast<float>(texture->height);
    const int sx0 = std::max(Round(crop.x * tw), static_cast<int>(std::floor(visible.x * tw)));
    const int sy0 = std::max(Round(crop.y * th), static_cast<int>(std::floor(visible.y * th)));
    const int sx1 =
        std::min(Round(crop.Right() * tw), static_cast<int>(std::ceil(visible.Right() * tw)));
    const int sy1 =
        std::min(Round(crop.Bottom() * th), static_cast<int>(std::ceil(visible.Bottom() * th)));
    if (sx1 <= sx0 || sy1 <= sy0) {
        return;
    }
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    if (texture->width == w && texture->height == h) {
        ResolveWholeSprite(command, *texture, colorMod, src, rotated);
        return;
    }

    ++mStats.scaledSpriteDraws;
    const Rect d =
        command.dest.Sub({static_cast<float>(sx0) / tw, static_cast<float>(sy0) / th,
                          static_cast<float>(src.w) / tw, static_cast<float>(src.h) / th});
    const SDL_FRect dst{d.x, d.y, d.width, d.height};
    if (!rotated && AddStretched(*texture, command.color, colorMod, src, dst)) {
        return;
    }
    AddCopy(*texture, command.color, colorMod, src, dst, false, rotated ? command.rotation : 0.0f,
            {command.pivot.x - dst.x, command.pivot.y - dst.y});
}

bool SdlCallResolver::AddStretched(const Texture& texture, const Color& color, bool colorMod,
                                   const SDL_Rect& src, const SDL_FRect& dst) {
    // The software renderer truncates the rectangle to whole pixels, stretches the texture
    // into a new surface and blends that unscaled; a stretched texture kept from an earlier
    // frame, or a scratch one refilled, draws the same pixels without the allocations (a
    // pulsing ring, say), and is blended by the renderer's own blend at a third of the cost.
    const int x = static_cast<int>(dst.x);
    const int y = static_cast<int>(dst.y);
    const int sw = static_cast<int>(dst.w);
    const int sh = static_cast<int>(dst.h);
    if (!texture.readable || sw <= 0 || sh <= 0 || (sw == src.w && sh == src.h) || x < 0 ||
        y < 0 || x + sw > Round(mWidth) || y + sh > Round(mHeight)) {
        return false;
    }
    // Made ahead, a stretch is for a size that is to hold still (a card at its pause).
    const Texture* scaled = mTextures.Scaled(texture, src, sw, sh, mPreparing);
    if (scaled == nullptr) {
        return false;
    }
    AddCopy(*scaled, color, colorMod, {0, 0, sw, sh},
            {static_cast<float>(x), static_cast<float>(y), static_cast<float>(sw),
             static_cast<float>(sh)},
            true, 0.0f, {});
    return true;
}

void SdlCallResolver::ResolveWholeSprite(const DrawCommand& command, const Texture& texture,
                                         bool colorMod, const SDL_Rect& src, bool rotated) {
    // Whole pixels, so the software renderer copies without scaling.
    const SDL_FRect dst{static_cast<float>(Round(command.dest.x) + src.x),
                        static_cast<float>(Round(command.dest.y) + src.y),
                        static_cast<float>(src.w), static_cast<float>(src.h)};
    const float quarterTurns = rotated ? command.rotation / 90.0f : 0.0f;
    const float pivotX = command.pivot.x - dst.x;
    const float pivotY = command.pivot.y - dst.y;
    // Only about a whole-pixel pivot: SDL places the turned copy from a fractional one in a
    // way not matched here (a sliding strip's arrows keep SDL's own turn).
    if (rotated && texture.readable && quarterTurns == std::round(quarterTurns) &&
        pivotX == std::floor(pivotX) && pivotY == std::floor(pivotY)) {
        // The software renderer turns the texture into a new surface on every draw and
        // copies that unscaled at the turned rectangle's corner; a turned texture made once
        // draws the same pixels there (a hint arrow, say).
        const int quarters = ((static_cast<int>(std::round(quarterTurns)) % 4) + 4) % 4;
        const int fx = static_cast<int>(dst.x);
        const int fy = static_cast<int>(dst.y);
        const int centerX = fx + static_cast<int>(pivotX);
        const int centerY = fy + static_cast<int>(pivotY);
        const int cosine = quarters == 0 ? 1 : quarters == 2 ? -1 : 0;
        const int sine = quarters == 1 ? 1 : quarters == 3 ? -1 : 0;
        int minX = std::numeric_limits<int>::max();
        int minY = std::numeric_limits<int>::max();
        for (const int cornerX : {fx, fx + src.w}) {
            for (const int cornerY : {fy, fy + src.h}) {
                const int px = cornerX - centerX;
                const int py = cornerY - centerY;
                minX = std::min(minX, px * cosine - py * sine + centerX);
                minY = std::min(minY, px * sine + py * cosine + centerY);
            }
        }
        const int tw = quarters % 2 == 1 ? src.h : src.w;
        const int th = quarters % 2 == 1 ? src.w : src.h;
        if (minX >= 0 && minY >= 0 && minX + tw <= Round(mWidth) && minY + th <= Round(mHeight)) {
            if (const Texture* turned = mTextures.Turned(texture, src, quarters)) {
                AddCopy(*turned, command.color, colorMod, {0, 0, tw, th},
                        {static_cast<float>(minX), static_cast<float>(minY),
                         static_cast<float>(tw), static_cast<float>(th)},
                        true, 0.0f, {});
                return;
            }
        }
    }
    AddCopy(texture, command.color, colorMod, src, dst, true, rotated ? command.rotation : 0.0f,
            {command.pivot.x - dst.x, command.pivot.y - dst.y});
}

void SdlCallResolver::AddCopy(const Texture& texture, const Color& color, bool colorMod,
                              const SDL_Rect& src, const SDL_FRect& dst, bool whole, float angle,
                              SDL_FPoint center) {
    SdlDrawCall call;
    call.texture = texture.texture;
    call.textureId = texture.id;
    call.readable = texture.readable;
    call.a = color.AlphaByte();
    call.colorMod = colorMod;
    if (colorMod) {
        call.r = Color::ToByte(color.r);
        call.g = Color::ToByte(color.g);
        call.b = Color::ToByte(color.b);
        ++mStats.colorModDraws;
    } else {
        call.r = call.g = call.b = 255;
    }
    call.src[0] = texture.x + src.x;
    call.src[1] = texture.y + src.y;
    call.src[2] = src.w;
    call.src[3] = src.h;
    call.dst[0] = dst.x;
    call.dst[1] = dst.y;
    call.dst[2] = dst.w;
    call.dst[3] = dst.h;
    if (angle != 0.0f) {
        call.kind = SdlDrawCall::Kind::TurnedCopy;
        call.angle = angle;
        call.center[0] = center.x;
        call.center[1] = center.y;
        // The turned rectangle's box, with a margin for SDL's own rounding of it.
        const Extent box =
            TurnedBox({dst.x, dst.y, dst.w, dst.h}, angle, {dst.x + center.x, dst.y + center.y});
        call.bounds = {
            static_cast<int>(std::floor(box.minX)) - 3, static_cast<int>(std::floor(box.minY)) - 3,
            static_cast<int>(std::ceil(box.maxX)) + 3, static_cast<int>(std::ceil(box.maxY)) + 3};
    } else if (whole) {
        call.kind = SdlDrawCall::Kind::Copy;
        call.bounds = {static_cast<int>(dst.x), static_cast<int>(dst.y),
                       static_cast<int>(dst.x) + src.w, static_cast<int>(dst.y) + src.h};
    } else {
        call.kind = SdlDrawCall::Kind::ScaledCopy;
        call.bounds = {static_cast<int>(std::floor(dst.x)) - 1,
                       static_cast<int>(std::floor(dst.y)) - 1,
                       static_cast<int>(std::ceil(dst.x + dst.w)) + 1,
                       static_cast<int>(std::ceil(dst.y + dst.h)) + 1};
    }
    mCalls->push_back(call);
}

SdlCallResolver::Tint SdlCallResolver::ChooseTint(const Color& color, std::uint64_t historyKey) {
    if (mModulateAll) {
        return {WHITE, true, false};
    }
    const std::uint32_t rgb = color.Rgb24();
    // A colour seen on the frame before is steady and gets textures of its own; a colour
    // in motion is modulated from white, so an animated tint builds nothing per frame.
    const bool steady =
        rgb == WHITE || mExactAtOnce || mPreparing || mHistory.Note(historyKey, mFrame);
    return {rgb, false, !steady};
}

const SdlCallResolver::Texture* SdlCallResolver::SpriteTexture(Sprite sprite, int width,
                                                               int height, const Tint& tint,
                                                               bool& colorMod) {
    if (const Texture* tinted = mTextures.FindSprite(sprite, width, height, tint.rgb)) {
        return tinted;
    }
    if (tint.unsteady) {
        colorMod = true;
        if (const Texture* white = mTextures.FindSprite(sprite, width, height, WHITE)) {
            return white;
        }
    }
    return mTextures.MakeSprite(sprite, width, height, tint.unsteady ? WHITE : tint.rgb);
}

void SdlCallResolver::ResolveText(const DrawCommand& command) {
    if (!command.text) {
        return;
    }
    TextBlock& block = *command.text;
    const TextLayout& layout = block.Layout(mFonts);
    const Tint tint = ChooseTint(command.color, TintKey(Sprite::Count, command.color.Rgb24()));
    const float scale = command.textScale > 0.0f ? command.textScale : 1.0f;
    const bool rotated = IsRotated(command.rotation);
    const std::string_view text = block.text();
    for (const TextLineInfo& line : layout.lines) {
        if (line.byteEnd <= line.byteBegin) {
            continue;
        }
        const float left = command.dest.x + line.x * scale;
        const float top = command.dest.y + line.y * scale;
        if (!rotated && (left >= mWidth || top >= mHeight || left + line.width * scale <= 0.0f ||
                         top + line.height * scale <= 0.0f)) {
            continue;  // off screen: no texture to make
        }
        // Each run has its own face, shaped in its script and direction; runs sit on the
        // line's baseline whatever their faces' ascents.
        for (int r = 0; r < line.runCount; ++r) {
            const TextRunInfo& run = layout.runs[static_cast<std::size_t>(line.firstRun + r)];
            ResolveTextRun(command, text.substr(run.byteBegin, run.byteEnd - run.byteBegin),
                           run.face, layout.fontSize, tint, left + run.x * scale,
                           command.dest.y + line.baseline * scale -
                               mFonts.Metrics(run.face, layout.fontSize).ascent * scale);
        }
    }
}

void SdlCallResolver::ResolveTextRun(const DrawCommand& command, std::string_view part,
                                     FontId font, int size, const Tint& tint, float left,
                                     float top) {
    const float scale = command.textScale > 0.0f ? command.textScale : 1.0f;
    const bool rotated = IsRotated(command.rotation);
    bool colorMod = tint.colorMod;
    const Texture* texture = mTextures.FindLine(font, size, tint.rgb, part);
    if (!texture && tint.unsteady) {
        // A new colour: modulate the white line if there is one, or make one if this line
        // already needed a new colour on the frame before (a colour animation). A line
        // merely recoloured, or new, is rendered once in its colour.
        texture = mTextures.FindLine(font, size, WHITE, part);
        if (!texture && mHistory.Note(SdlTextureCache::LineKey(font, size, WHITE, part), mFrame)) {
            texture = mTextures.MakeLine(font, size, WHITE, part);
        }
        colorMod = texture != nullptr;
    }
    if (!texture) {
        texture = mTextures.MakeLine(font, size, tint.rgb, part);
    }
    if (!texture) {
        return;
    }
    const SDL_Rect src{0, 0, texture->width, texture->height};
    if (scale == 1.0f && !rotated) {
        const SDL_FRect dst{static_cast<float>(Round(left)), static_cast<float>(Round(top)),
                            static_cast<float>(texture->width), static_cast<float>(texture->height)};
        AddCopy(*texture, command.color, colorMod, src, dst, true, 0.0f, {});
        return;
    }
    const SDL_FRect dst{left, top, texture->width * scale, texture->height * scale};
    if (!rotated && AddStretched(*texture, command.color, colorMod, src, dst)) {
        return;
    }
    AddCopy(*texture, command.color, colorMod, src, dst, false, rotated ? command.rotation : 0.0f,
            {command.pivot.x - left, command.pivot.y - top});
}

}  // namespace vorlix
