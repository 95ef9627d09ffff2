/*
 * Draws rectangles, sprites and text through an SDL renderer, caching the textures it makes. A
 * frame runs BeginFrame, Draw for each command, then EndFrame; BeginFrame advances mFrame, which
 * stamps cache entries and drives eviction. Sprites go from a rasterised mask to a tinted texture,
 * and text runs from SDL_ttf to a texture. Colours and sizes that hold still get textures of their
 * own, while changing ones reuse white or bucket-sized textures, so animation does not rebuild
 * them every frame.
 */
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Log.h"
#include "platform/render/SpriteRasterizer.h"
#include "platform/render/SpriteSizing.h"
#include "platform/render/TextBlock.h"
#include "platform/sdl/SdlPng.h"

namespace vorlix {
namespace {

constexpr std::uint64_t EVICT_EVERY_FRAMES = 60;

// Sprite in bits 56 to 63, width in 44 to 55, height in 32 to 43, and the low half clear for a
// colour. Width and height must each stay below 4096 or they spill into the neighbouring field.
std::uint64_t MaskKey(Sprite sprite, int width, int height) {
    return (std::uint64_t{static_cast<std::uint8_t>(sprite)} << 56) |
           (static_cast<std::uint64_t>(width) << 44) | (static_cast<std::uint64_t>(height) << 32);
}

std::uint64_t TextureKey(Sprite sprite, int width, int height, std::uint32_t rgb) {
    return MaskKey(sprite, width, height) | rgb;
}

// The history key of a tint per sprite (Sprite::Count for text). Bit 24 keeps it apart
// from the size keys, whose low 32 bits are clear.
std::uint64_t TintKey(Sprite sprite, std::uint32_t rgb) {
    return MaskKey(sprite, 0, 0) | (std::uint64_t{1} << 24) | rgb;
}

std::uint32_t FontAndSize(FontId font, int size) {
    return (std::uint32_t{font} << 16) | static_cast<std::uint32_t>(size & 0xFFFF);
}

// FNV-1a: each byte is mixed in before the multiply. Passing the last result as `hash` chains
// several fields into one key.
std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

// Whole turns count as unturned, so 720 or -360 degrees takes the cheaper upright path.
bool IsRotated(float degrees) {
    return std::fmod(degrees, 360.0f) != 0.0f;
}

// Clamps the edges rather than the size: a crop from -0.2 with width 0.5 ends at 0.3 and becomes 0
// to 0.3. A crop wholly outside the unit square ends up with no width or no height.
Rect ClampCrop(const Rect& crop) {
    const float x0 = std::clamp(crop.x, 0.0f, 1.0f);
    const float y0 = std::clamp(crop.y, 0.0f, 1.0f);
    const float x1 = std::clamp(crop.Right(), 0.0f, 1.0f);
    const float y1 = std::clamp(crop.Bottom(), 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}

int Round(float value) {
    return static_cast<int>(std::lround(value));
}

constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;

// The part of `dest`, as a fraction of it, that can show in a width x height output once
// turned by `degrees` clockwise about `pivot`: the output's corners turned back into the
// frame of the unturned rectangle bound it. Drawing only that part keeps a huge sprite (a
// transition grown past the screen) from costing in proportion to its full size.
Rect VisibleFraction(const Rect& dest, float degrees, Vector2 pivot, float width, float height) {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = width;
    float maxY = height;
    if (IsRotated(degrees)) {
        // The angle is negated because the output's corners are turned back, against the sprite's
        // own rotation.
        const float cs = std::cos(-degrees * RADIANS_PER_DEGREE);
        const float sn = std::sin(-degrees * RADIANS_PER_DEGREE);
        minX = minY = std::numeric_limits<float>::infinity();
        maxX = maxY = -std::numeric_limits<float>::infinity();
        for (const Vector2 corner : {Vector2{0.0f, 0.0f}, Vector2{width, 0.0f},
                                     Vector2{width, height}, Vector2{0.0f, height}}) {
            const Vector2 d = corner - pivot;
            const float x = pivot.x + d.x * cs - d.y * sn;
            const float y = pivot.y + d.x * sn + d.y * cs;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // `dest` must have a width and height above zero. For a sprite 400 wide at x = -100 in an
    // output 200 wide, x0 is 100 / 400 = 0.25 and x1 is 300 / 400 = 0.75, so the middle half is
    // drawn.
    const float x0 = std::clamp((minX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y0 = std::clamp((minY - dest.y) / dest.height, 0.0f, 1.0f);
    const float x1 = std::clamp((maxX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y1 = std::clamp((maxY - dest.y) / dest.height, 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Falls back to SDL's software renderer when an accelerated one cannot be made; that fallback does
// not ask for vsync. The result owns its SDL renderer but not the window. Null when neither can be
// created.
std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window, bool software) {
    SDL_Renderer* renderer = nullptr;
    if (!software) {
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Log::Error(std::string("Renderer: cannot create a renderer for the window: ") +
                   SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, nullptr, true, nullptr));
}

// Renders into a surface in memory, with sizes below 1 raised to 1. The object takes both the
// surface and the renderer that draws into it; if the renderer cannot be made, the surface is
// freed here.
std::unique_ptr<SdlRenderer> SdlRenderer::Offscreen(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log::Error(std::string("Renderer: cannot create the offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("Renderer: cannot create the software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, surface, true, nullptr));
}

// Borrows the renderer: it is not destroyed here and must outlive this object, whose destructor
// still destroys textures made with it. Null fonts mean a default SdlFonts.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::unique_ptr<SdlFonts> fonts)
    : SdlRenderer(renderer, nullptr, false, std::move(fonts)) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsRenderer,
                         std::unique_ptr<SdlFonts> fonts)
    : mRenderer(renderer),
      mSurface(surface),
      mOwnsRenderer(ownsRenderer),
      mFonts(fonts ? std::move(fonts) : std::make_unique<SdlFonts>()) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(mRenderer, &info) == 0) {
        mSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                    (info.name && std::strcmp(info.name, "software") == 0);
    }
    // Chosen once from the kind of renderer. Software gets textures with the colour already
    // multiplied in, so steady colours need no modulation on each draw; others keep white textures
    // and modulate them.
    mTintMode = mSoftware ? TintMode::PreTinted : TintMode::ColorMod;
}

// Textures go first, since SDL_DestroyRenderer would destroy them too and leave the cache with
// dead pointers. The surface goes last because the offscreen renderer draws into it.
SdlRenderer::~SdlRenderer() {
    DropSpriteTextures();
    for (auto& [key, entry] : mTextTextures) {
        Release(entry.texture);
    }
    if (mOwnsRenderer) {
        SDL_DestroyRenderer(mRenderer);
    }
    if (mSurface) {
        SDL_FreeSurface(mSurface);
    }
}

int SdlRenderer::outputWidth() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(mRenderer, &w, &h);
    return w;
}

int SdlRenderer::outputHeight() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(mRenderer, &w, &h);
    return h;
}

// A change empties both texture caches and the masks, so everything is built again under the new
// mode as it is drawn. Setting the current mode again keeps them.
void SdlRenderer::SetTintMode(TintMode mode) {
    if (mode != mTintMode) {
        DropSpriteTextures();
        for (auto& [key, entry] : mTextTextures) {
            Release(entry.texture);
        }
        mTextTextures.clear();
        mTintMode = mode;
    }
}

void SdlRenderer::BeginFrame(const Color& clearColor) {
    // Advances before any draw, so everything touched in this frame is stamped with its number.
    // The output size is read once here, and the draws use the stored copy for their off-screen
    // tests.
    ++mFrame;
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(mRenderer, &w, &h);
    mOutputWidth = static_cast<float>(w);
    mOutputHeight = static_cast<float>(h);
    const Color c = clearColor.Clamped();
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b),
                           255);
    SDL_RenderClear(mRenderer);
}

void SdlRenderer::Draw(const DrawCommand& command) {
    if (command.color.AlphaByte() == 0) {
        return;
    }
    const Rect& d = command.dest;
    const Rect& c = command.crop;
    // One NaN or infinity among the terms makes the whole sum non-finite, so a single test covers
    // them all. It has to come before the draws, which round these values to integers. The error
    // is logged once, not on every frame.
    if (!std::isfinite(d.x + d.y + d.width + d.height + c.x + c.y + c.width + c.height +
                       command.rotation + command.pivot.x + command.pivot.y + command.textScale)) {
        if (!mWarnedNonFinite) {
            Log::Error("Renderer: skipping draws with a non-finite position, size, fill or angle");
            mWarnedNonFinite = true;
        }
        return;
    }
    if (command.kind == DrawKind::Text) {
        DrawText(command);
    } else if (command.sprite == Sprite::None) {
        DrawRectangle(command);
    } else {
        DrawSprite(command);
    }
}

void SdlRenderer::EndFrame() {
    SDL_RenderPresent(mRenderer);
    // Runs after the frame is presented, when no draw still holds a pointer into the caches.
    if (mFrame % EVICT_EVERY_FRAMES == 0) {
        Evict();
    }
}

// Gives tightly typed RGB without alpha, and leaves `out` empty on failure. SDL does not promise
// the back buffer's contents after a present, so a capture belongs after the draws and before
// EndFrame.
bool SdlRenderer::ReadPixels(Bitmap& out) {
    const int w = outputWidth();
    const int h = outputHeight();
    out.Reset(w, h, 3);
    if (out.empty() || SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGB24, out.data(),
                                            out.pitch()) != 0) {
        Log::Error(std::string("Renderer: cannot read the frame back: ") + SDL_GetError());
        out.Reset(0, 0, 3);
        return false;
    }
    return true;
}

bool SdlRenderer::SavePng(const std::string& path) {
    Bitmap pixels;
    return ReadPixels(pixels) && SdlPng::Save(pixels, path);
}

void SdlRenderer::DrawRectangle(const DrawCommand& command) {
    const Rect r = command.dest.Sub(ClampCrop(command.crop));
    const Color c = command.color.Clamped();
    const std::uint8_t alpha = c.AlphaByte();
    // An opaque fill needs nothing from the pixels below it, so blending is turned off.
    SDL_SetRenderDrawBlendMode(mRenderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(mRenderer, Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b),
                           alpha);
    if (!IsRotated(command.rotation)) {
        // Rounds the two edges and subtracts, rather than rounding the width. A box from 0.4 to
        // 1.6 fills pixels 0 to 2 and a neighbour starting at 1.6 begins at 2, so the two meet
        // with no gap or overlap.
        const int x0 = Round(r.x);
        const int y0 = Round(r.y);
        const SDL_Rect rect{x0, y0, Round(r.Right()) - x0, Round(r.Bottom()) - y0};
        if (rect.w > 0 && rect.h > 0) {
            SDL_RenderFillRect(mRenderer, &rect);
        }
        return;
    }
    // A turned rectangle as two triangles: the software renderer fills those directly,
    // where a turned texture copy would build a rotated surface on every draw.
    const float radians = command.rotation * RADIANS_PER_DEGREE;
    const float cs = std::cos(radians);
    const float sn = std::sin(radians);
    const SDL_Color color{Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), alpha};
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = corners[i] - command.pivot;
        // With y pointing down, a positive angle turns clockwise: at 90 degrees, an offset of (1,
        // 0) from the pivot becomes (0, 1), from right to below.
        vertices[i].position = {command.pivot.x + d.x * cs - d.y * sn,
                                command.pivot.y + d.x * sn + d.y * cs};
        vertices[i].color = color;
        vertices[i].tex_coord = {0.0f, 0.0f};
    }
    static const int INDICES[6] = {0, 1, 2, 0, 2, 3};
    // Replaces the mode set above, so the turned shape is blended even when it is opaque.
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(mRenderer, nullptr, vertices, 4, INDICES, 6);
}

// Works out which part can be seen, picks a texture of the exact size or of a bucket size, then
// copies just the texels that are both inside the crop and on screen. Sizes that round to nothing
// leave early, which also keeps the divisions in VisibleFraction away from zero.
void SdlRenderer::DrawSprite(const DrawCommand& command) {
    const int w = Round(command.dest.width);
    const int h = Round(command.dest.height);
    const Rect crop = ClampCrop(command.crop);
    if (w < 1 || h < 1 || crop.width <= 0.0f || crop.height <= 0.0f) {
        return;
    }
    const bool rotated = IsRotated(command.rotation);
    const Rect& dest = command.dest;
    // A sprite that is upright and wholly inside the output keeps the full fraction and skips the
    // corner work.
    Rect visible = FULL_CROP;
    if (rotated || dest.x < 0.0f || dest.y < 0.0f || dest.Right() > mOutputWidth ||
        dest.Bottom() > mOutputHeight) {
        visible =
            VisibleFraction(dest, command.rotation, command.pivot, mOutputWidth, mOutputHeight);
        if (visible.Right() <= crop.x || visible.x >= crop.Right() || visible.Bottom() <= crop.y ||
            visible.y >= crop.Bottom()) {
            return;  // nothing of it on screen: not even a texture to make
        }
    }
    const Tint tint = ChooseTint(command.color, TintKey(command.sprite, command.color.Rgb24()));

    // A size already rasterised or drawn on the frame before is steady: worth an exact
    // bitmap. Anything else is in motion and takes a bucket bitmap.
    const Texture* texture = nullptr;
    bool colorMod = tint.colorMod;
    if (w <= MAX_EXACT_SIZE && h <= MAX_EXACT_SIZE) {
        texture = FindSprite(command.sprite, w, h, tint.rgb);
        if (!texture) {
            const std::uint64_t maskKey = MaskKey(command.sprite, w, h);
            // Noted on each miss, whatever the other conditions say, so that the next frame can
            // see this size was wanted. An existing mask is reason enough for an exact texture:
            // the shape is already rasterised and only the tint is left to do.
            const bool steady = mHistory.Note(maskKey, mFrame);
            if (mExactAtOnce || steady || mMasks.contains(maskKey)) {
                texture = SpriteTexture(command.sprite, w, h, tint, colorMod);
            }
        }
    }
    if (!texture) {
        int bucketWidth = 0;
        int bucketHeight = 0;
        SpriteSizing::BucketSize(w, h, bucketWidth, bucketHeight);
        // Set back to the tint's own value, since a failed SpriteTexture call above may have
        // switched it on.
        colorMod = tint.colorMod;
        texture = SpriteTexture(command.sprite, bucketWidth, bucketHeight, tint, colorMod);
        if (!texture) {
            return;
        }
    }
    Modulate(texture->texture, command.color, colorMod);

    // The fill crop rounds to the nearest texel; the visible part widens to whole texels so
    // that nothing on screen is cut off.
    const float tw = static_cast<float>(texture->width);
    const float th = static_cast<float>(texture->height);
    // On a texture 64 wide, a crop from 0 to 0.5 gives texels 0 to 32. If the screen cuts the
    // sprite at 0.26, that is 16.64, which widens down to 16, so texels 16 to 32 are drawn.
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
        // Whole pixels, so the software renderer copies without scaling.
        const int x = Round(command.dest.x) + sx0;
        const int y = Round(command.dest.y) + sy0;
        if (!rotated) {
            const SDL_Rect dst{x, y, src.w, src.h};
            SDL_RenderCopy(mRenderer, texture->texture, &src, &dst);
            return;
        }
        const SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(src.w),
                            static_cast<float>(src.h)};
        // SDL measures the centre from the corner of `dst`, not from the output, so the pivot is
        // shifted by that corner. As `dst` covers only the drawn part, this still turns it about
        // the pivot of the whole sprite.
        const SDL_FPoint center{command.pivot.x - dst.x, command.pivot.y - dst.y};
        SDL_RenderCopyExF(mRenderer, texture->texture, &src, &dst, command.rotation, &center,
                          SDL_FLIP_NONE);
        return;
    }

    ++mStats.scaledSpriteDraws;
    // Maps the chosen texels back to their share of `dest`. With a texture 128 wide on a sprite
    // 100 wide, texel 32 lands 32 / 128 * 100 = 25 pixels from the left edge.
    const Rect d =
        command.dest.Sub({static_cast<float>(sx0) / tw, static_cast<float>(sy0) / th,
                          static_cast<float>(src.w) / tw, static_cast<float>(src.h) / th});
    const SDL_FRect dst{d.x, d.y, d.width, d.height};
    if (!rotated) {
        SDL_RenderCopyF(mRenderer, texture->texture, &src, &dst);
        return;
    }
    const SDL_FPoint center{command.pivot.x - dst.x, command.pivot.y - dst.y};
    SDL_RenderCopyExF(mRenderer, texture->texture, &src, &dst, command.rotation, &center,
                      SDL_FLIP_NONE);
}

// Decides whether the colour is baked into a texture or applied while copying. Under ColorMod it
// is always white plus modulation. Under PreTinted the colour itself is returned, with `unsteady`
// telling the caller that a white texture may stand in for it.
SdlRenderer::Tint SdlRenderer::ChooseTint(const Color& color, std::uint64_t historyKey) {
    if (mTintMode == TintMode::ColorMod) {
        return {WHITE, true, false};
    }
    const std::uint32_t rgb = color.Rgb24();
    // A colour seen on the frame before is steady and gets textures of its own; a colour
    // in motion is modulated from white, so an animated tint builds nothing per frame.
    const bool steady = rgb == WHITE || mExactAtOnce || mHistory.Note(historyKey, mFrame);
    return {rgb, false, !steady};
}

// SDL keeps these settings on the texture, and cached textures are shared between draws, so both
// are set every time. Without the reset to 255, a white texture modulated red would still be red
// in a later plain draw.
void SdlRenderer::Modulate(SDL_Texture* texture, const Color& color, bool colorMod) {
    SDL_SetTextureAlphaMod(texture, color.AlphaByte());
    if (colorMod) {
        SDL_SetTextureColorMod(texture, Color::ToByte(color.r), Color::ToByte(color.g),
                               Color::ToByte(color.b));
        ++mStats.colorModDraws;
    } else {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
    }
}

const SdlRenderer::Texture* SdlRenderer::FindSprite(Sprite sprite, int width, int height,
                                                    std::uint32_t rgb) {
    const auto it = mSpriteTextures.find(TextureKey(sprite, width, height, rgb));
    if (it == mSpriteTextures.end()) {
        return nullptr;
    }
    // Finding an entry counts as using it, which keeps it from eviction.
    it->second.lastUsed = mFrame;
    return &it->second;
}

// Returns the cached texture for this size and tint, or builds it from the mask. For an unsteady
// tint without a texture of its own it uses the white one and sets `colorMod`, so the caller must
// pass the updated flag on to Modulate. Null when SDL cannot create the texture.
const SdlRenderer::Texture* SdlRenderer::SpriteTexture(Sprite sprite, int width, int height,
                                                       const Tint& tint, bool& colorMod) {
    if (const Texture* tinted = FindSprite(sprite, width, height, tint.rgb)) {
        return tinted;
    }
    if (tint.unsteady) {
        colorMod = true;
        if (const Texture* white = FindSprite(sprite, width, height, WHITE)) {
            return white;
        }
    }
    const std::uint32_t rgb = tint.unsteady ? WHITE : tint.rgb;
    // The mask is kept apart from its tints, so a second colour of the same size is built without
    // rasterising again.
    Mask& mask = mMasks[MaskKey(sprite, width, height)];
    if (mask.bitmap.empty()) {
        SpriteRasterizer::Rasterize(sprite, width, height, mask.bitmap);
        ++mStats.spritesRasterized;
    }
    mask.lastUsed = mFrame;

    const std::uint32_t tr = (rgb >> 16) & 0xFF;
    const std::uint32_t tg = (rgb >> 8) & 0xFF;
    const std::uint32_t tb = rgb & 0xFF;
    mUpload.resize(static_cast<std::size_t>(width) * height);
    const std::uint8_t* p = mask.bitmap.data();
    // The loop takes four bytes of mask for each pixel and expects rows without padding. Adding
    // 127 rounds to the nearest value: 128 under a tint of 128 is 16511 / 255 = 64. Alpha is
    // copied as it is, because SDL's blend mode expects colour that has not been multiplied by it.
    for (std::uint32_t& out : mUpload) {
        const std::uint32_t r = (p[0] * tr + 127) / 255;
        const std::uint32_t g = (p[1] * tg + 127) / 255;
        const std::uint32_t b = (p[2] * tb + 127) / 255;
        out = (std::uint32_t{p[3]} << 24) | (r << 16) | (g << 8) | b;
        p += 4;
    }
    SDL_Texture* texture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) {
        Log::Error(std::string("Renderer: cannot create a sprite texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, mUpload.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++mStats.spriteTextures;
    // Counted as four bytes a pixel, the same sum that Release takes off, so the two have to
    // change together.
    mStats.textureBytes += static_cast<std::size_t>(width) * height * 4;
    // The entry is new here: both lookups above have missed for this key, so no older texture is
    // overwritten.
    Texture& entry = mSpriteTextures[TextureKey(sprite, width, height, rgb)];
    entry = {texture, width, height, mFrame};
    return &entry;
}

// Lays the block out with the same fonts that draw it, then draws it line by line and run by run.
// Layout positions are unscaled; textScale is applied here, measured from the corner of `dest`.
void SdlRenderer::DrawText(const DrawCommand& command) {
    if (!command.text) {
        return;
    }
    TextBlock& block = *command.text;
    const TextLayout& layout = block.Layout(*mFonts);
    // One choice for the whole block, so all its runs agree on the tint. Sprite::Count fills the
    // sprite field of the key, which keeps text colours apart from sprite colours in the history.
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
        // Only for upright text, because these are unturned bounds and a turned line may reach the
        // screen from outside them.
        if (!rotated && (left >= mOutputWidth || top >= mOutputHeight ||
                         left + line.width * scale <= 0.0f || top + line.height * scale <= 0.0f)) {
            continue;  // off screen: no texture to make
        }
        // Each run has its own face, shaped in its script and direction; runs sit on the
        // line's baseline whatever their faces' ascents.
        for (int r = 0; r < line.runCount; ++r) {
            const TextRunInfo& run = layout.runs[static_cast<std::size_t>(line.firstRun + r)];
            // The top of a run is the baseline less its face's ascent. With the baseline at 20 and
            // a scale of 1, a face with ascent 15 starts at 5 and one with ascent 12 at 8.
            DrawTextRun(command, text.substr(run.byteBegin, run.byteEnd - run.byteBegin), run.face,
                        layout.fontSize, tint, left + run.x * scale,
                        command.dest.y + line.baseline * scale -
                            mFonts->Metrics(run.face, layout.fontSize).ascent * scale);
        }
    }
}

void SdlRenderer::DrawTextRun(const DrawCommand& command, std::string_view part, FontId font,
                              int size, const Tint& tint, float left, float top) {
    const float scale = command.textScale > 0.0f ? command.textScale : 1.0f;
    const bool rotated = IsRotated(command.rotation);
    bool colorMod = tint.colorMod;
    // Looked up in the run's own colour first, so a line already rendered in it is used even while
    // the tint counts as unsteady.
    const Texture* texture = FindLine(font, size, tint.rgb, part);
    if (!texture && tint.unsteady) {
        // A new colour: modulate the white line if there is one, or make one if this line
        // already needed a new colour on the frame before (a colour animation). A line
        // merely recoloured, or new, is rendered once in its colour.
        texture = FindLine(font, size, WHITE, part);
        if (!texture && mHistory.Note(LineKey(font, size, WHITE, part), mFrame)) {
            texture = MakeLine(font, size, WHITE, part);
        }
        // Stays false when no white line was found or made; the run is then rendered in its own
        // colour below and must not be tinted twice.
        colorMod = texture != nullptr;
    }
    if (!texture) {
        texture = MakeLine(font, size, tint.rgb, part);
    }
    if (!texture) {
        return;
    }
    Modulate(texture->texture, command.color, colorMod);
    if (scale == 1.0f && !rotated) {
        // Copied at its own size to whole pixels, so the glyphs are not resampled.
        const SDL_Rect dst{Round(left), Round(top), texture->width, texture->height};
        SDL_RenderCopy(mRenderer, texture->texture, nullptr, &dst);
        return;
    }
    const SDL_FRect dst{left, top, texture->width * scale, texture->height * scale};
    if (!rotated) {
        SDL_RenderCopyF(mRenderer, texture->texture, nullptr, &dst);
        return;
    }
    const SDL_FPoint center{command.pivot.x - left, command.pivot.y - top};
    SDL_RenderCopyExF(mRenderer, texture->texture, nullptr, &dst, command.rotation, &center,
                      SDL_FLIP_NONE);
}

// Covers all that decides a line's picture: face, size, colour and text. Different lines can still
// share a hash, so the key alone does not prove a match.
std::uint64_t SdlRenderer::LineKey(FontId font, int size, std::uint32_t rgb,
                                   std::string_view line) {
    const std::uint32_t fontAndSize = FontAndSize(font, size);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Fnv(hash, &fontAndSize, sizeof fontAndSize);
    hash = Fnv(hash, &rgb, sizeof rgb);
    return Fnv(hash, line.data(), line.size());
}

const SdlRenderer::Texture* SdlRenderer::FindLine(FontId font, int size, std::uint32_t rgb,
                                                  std::string_view line) {
    const auto it = mTextTextures.find(LineKey(font, size, rgb, line));
    // Compares the stored fields with those asked for, so a hash collision is a miss rather than
    // the wrong text on screen.
    if (it == mTextTextures.end() || it->second.text != line ||
        it->second.fontAndSize != FontAndSize(font, size) || it->second.rgb != rgb) {
        return nullptr;
    }
    it->second.texture.lastUsed = mFrame;
    return &it->second.texture;
}

// Renders one run and caches it, or returns null when there is no font or rendering fails. The
// text is rendered fully opaque; Modulate applies the command's alpha, so a fade reuses the same
// texture.
const SdlRenderer::Texture* SdlRenderer::MakeLine(FontId font, int size, std::uint32_t rgb,
                                                  std::string_view line) {
    TTF_Font* ttf = mFonts->Get(font, size);
    if (!ttf) {
        return nullptr;
    }
    mLineScratch.assign(line);
    const SDL_Color color{static_cast<Uint8>((rgb >> 16) & 0xFF),
                          static_cast<Uint8>((rgb >> 8) & 0xFF), static_cast<Uint8>(rgb & 0xFF),
                          255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(ttf, mLineScratch.c_str(), color);
    if (!surface) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(mRenderer, surface);
    const int w = surface->w;
    const int h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) {
        Log::Error(std::string("Renderer: cannot create a text texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++mStats.textTextures;
    mStats.textureBytes += static_cast<std::size_t>(w) * h * 4;
    TextTexture& entry = mTextTextures[LineKey(font, size, rgb, line)];
    // After a hash collision the entry still holds another line's texture, which has to be
    // destroyed before it is replaced. A fresh entry has none, and Release does nothing.
    Release(entry.texture);
    entry.texture = {texture, w, h, mFrame};
    entry.text.assign(line);
    entry.fontAndSize = FontAndSize(font, size);
    entry.rgb = rgb;
    return &entry.texture;
}

// Destroys the texture and takes its bytes off the total, but leaves the map entry to the caller.
// Clearing the pointer makes a second call harmless.
void SdlRenderer::Release(Texture& texture) {
    if (texture.texture) {
        SDL_DestroyTexture(texture.texture);
        mStats.textureBytes -= static_cast<std::size_t>(texture.width) * texture.height * 4;
        texture.texture = nullptr;
    }
}

void SdlRenderer::DropSpriteTextures() {
    for (auto& [key, texture] : mSpriteTextures) {
        Release(texture);
    }
    mSpriteTextures.clear();
    mMasks.clear();
}

// Drops whatever has gone unused for more than EVICT_AFTER_FRAMES frames. Sprite textures go
// first, because the survivors refresh the masks they came from before the masks are judged.
void SdlRenderer::Evict() {
    const auto stale = [this](std::uint64_t lastUsed) {
        return mFrame - lastUsed > EVICT_AFTER_FRAMES;
    };
    for (auto it = mSpriteTextures.begin(); it != mSpriteTextures.end();) {
        if (stale(it->second.lastUsed)) {
            Release(it->second);
            it = mSpriteTextures.erase(it);
            continue;
        }
        // A mask lives as long as any of its tints is in use.
        if (auto mask = mMasks.find(it->first & ~std::uint64_t{0xFFFFFFFF}); mask != mMasks.end()) {
            // Clearing the low 32 bits of a texture key removes the colour and leaves the key of
            // its mask. Drawing a cached texture does not stamp the mask, so its last use is
            // carried over here.
            mask->second.lastUsed = std::max(mask->second.lastUsed, it->second.lastUsed);
        }
        ++it;
    }
    std::erase_if(mMasks, [&](const auto& entry) { return stale(entry.second.lastUsed); });
    for (auto it = mTextTextures.begin(); it != mTextTextures.end();) {
        if (stale(it->second.texture.lastUsed)) {
            Release(it->second.texture);
            // erase returns the next entry, so the iterator is advanced only when nothing was
            // removed.
            it = mTextTextures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vorlix
