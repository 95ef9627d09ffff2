#include "platform/backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>
#include <type_traits>

#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/render/SpriteRasterizer.h"
#include "platform/render/SpriteSizing.h"
#include "platform/text/TextBlock.h"
#include "platform/backends/sdl/SdlPng.h"

namespace vorlix {
namespace {

constexpr std::uint64_t EVICT_EVERY_FRAMES = 60;
constexpr std::uint64_t FULL_PRESENT_EVERY_FRAMES = 30;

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

std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

bool IsRotated(float degrees) {
    return std::fmod(degrees, 360.0f) != 0.0f;
}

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

struct Extent {
    float minX;
    float minY;
    float maxX;
    float maxY;
};

// The bounding box of `r` turned by `degrees` clockwise (y down) about `pivot`.
Extent TurnedBox(const Rect& r, float degrees, Vector2 pivot) {
    const float cs = std::cos(degrees * RADIANS_PER_DEGREE);
    const float sn = std::sin(degrees * RADIANS_PER_DEGREE);
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (const Vector2 corner : {Vector2{r.x, r.y}, Vector2{r.Right(), r.y},
                                 Vector2{r.Right(), r.Bottom()}, Vector2{r.x, r.Bottom()}}) {
        const Vector2 d = corner - pivot;
        const float x = pivot.x + d.x * cs - d.y * sn;
        const float y = pivot.y + d.x * sn + d.y * cs;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return {minX, minY, maxX, maxY};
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
    const float minX = seen.minX;
    const float minY = seen.minY;
    const float maxX = seen.maxX;
    const float maxY = seen.maxY;
    const float x0 = std::clamp((minX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y0 = std::clamp((minY - dest.y) / dest.height, 0.0f, 1.0f);
    const float x1 = std::clamp((maxX - dest.x) / dest.width, 0.0f, 1.0f);
    const float y1 = std::clamp((maxY - dest.y) / dest.height, 0.0f, 1.0f);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

namespace {

// Whether the GL renderer SDL made runs on Mesa's software rasteriser (as under Xvfb, or on
// a machine without a graphics driver).
bool OnSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GL_RENDERER_NAME) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos ||
           text.find("softpipe") != std::string_view::npos ||
           text.find("Software Rasterizer") != std::string_view::npos;
}

// Linux lists its graphics devices under /dev/dri; without one, GL can only be Mesa's
// software rasteriser, and loading it costs a start-up and tens of megabytes for nothing.
bool NoGraphicsDevice() {
#if defined(__linux__)
    return SDL_strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0 &&
           access("/dev/dri", F_OK) != 0;
#else
    return false;
#endif
}

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window, bool software) {
    // On a software GL the software renderer draws the same frame for less, and it draws
    // into the window's own surface, which keeps its pixels: frames at rest are then drawn
    // and shown only where they change.
    SDL_Renderer* renderer = nullptr;
    if (!software && !NoGraphicsDevice()) {
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer != nullptr && OnSoftwareGl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!renderer) {
        // SDL would otherwise show the software renderer's surface through a GL texture
        // of its own, uploaded whole on every frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Log::Error(std::string("Renderer: cannot create a renderer for the window: ") +
                   SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, nullptr, true, nullptr));
}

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
    mTintMode = mSoftware ? TintMode::PreTinted : TintMode::ColorMod;
    // The offscreen surface and a software window's surface keep their pixels between frames.
    mKeepsPixels = mSoftware;
    mWindow = mSurface == nullptr ? SDL_RenderGetWindow(mRenderer) : nullptr;
}

SdlRenderer::~SdlRenderer() {
    DropSpriteTextures();
    if (mSpanTexture != nullptr) {
        SDL_DestroyTexture(mSpanTexture);
    }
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

void SdlRenderer::SetTintMode(TintMode mode) {
    if (mode != mTintMode) {
        DropSpriteTextures();
        for (auto& [key, entry] : mTextTextures) {
            Release(entry.texture);
        }
        mTextTextures.clear();
        mTintMode = mode;
        mHavePrevious = false;
    }
}

void SdlRenderer::SetReferencePath(bool reference) {
    mReference = reference;
    mHavePrevious = false;
}

void SdlRenderer::StartFrame() {
    ++mFrame;
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(mRenderer, &w, &h);
    mOutputWidth = static_cast<float>(w);
    mOutputHeight = static_cast<float>(h);
}

void SdlRenderer::BeginFrame(const Color& clearColor) {
    StartFrame();
    mHavePrevious = false;  // drawn call by call: nothing to compare the next frame with
    const Color c = clearColor.Clamped();
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b),
                           255);
    SDL_RenderClear(mRenderer);
}

void SdlRenderer::Draw(const DrawCommand& command) {
    mCalls.clear();
    Resolve(command);
    const PixelBox all{0, 0, Round(mOutputWidth), Round(mOutputHeight)};
    for (const Call& call : mCalls) {
        Issue(call, all);
    }
}

void SdlRenderer::DrawFrame(const DrawList& list) {
    // A GL window's back buffer is lost at every present; keeping its frame in a texture
    // and copying that to the screen cost more under X (Mesa's software GL) than the
    // redraw it saved, so such a window draws every frame in full.
    if (mReference || !mKeepsPixels) {
        BeginFrame(list.clearColor());
        for (const DrawCommand& command : list.commands()) {
            Draw(command);
        }
        return;
    }
    StartFrame();
    const int width = Round(mOutputWidth);
    const int height = Round(mOutputHeight);
    mCalls.clear();
    for (const DrawCommand& command : list.commands()) {
        Resolve(command);
    }
    const Color c = list.clearColor().Clamped();
    const std::uint8_t cr = Color::ToByte(c.r);
    const std::uint8_t cg = Color::ToByte(c.g);
    const std::uint8_t cb = Color::ToByte(c.b);
    const std::uint32_t clear = (std::uint32_t{cr} << 16) | (std::uint32_t{cg} << 8) | cb;
    const bool comparable = mHavePrevious && clear == mPreviousClear && width == mPreviousWidth &&
                            height == mPreviousHeight;
    SDL_SetRenderDrawColor(mRenderer, cr, cg, cb, 255);
    const PixelBox all{0, 0, width, height};
    if (!comparable || !FindDamage()) {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_RenderClear(mRenderer);
        for (const Call& call : mCalls) {
            Issue(call, all);
        }
        ++mStats.fullFrames;
    } else {
        for (const PixelBox& box : mDamage) {
            const SDL_Rect clip{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
            SDL_RenderSetClipRect(mRenderer, &clip);
            // The clear colour as a fill: SDL's clear ignores the clip rectangle.
            SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(mRenderer, cr, cg, cb, 255);
            SDL_RenderFillRect(mRenderer, &clip);
            for (const Call& call : mCalls) {
                if (call.bounds.Overlaps(box)) {
                    Issue(call, box);
                }
            }
            mStats.redrawnPixels += box.Area();
        }
        SDL_RenderSetClipRect(mRenderer, nullptr);
        ++mStats.partialFrames;
        mShowOnlyDamage = true;
    }
    std::swap(mCalls, mPreviousCalls);
    mHavePrevious = true;
    mPreviousClear = clear;
    mPreviousWidth = width;
    mPreviousHeight = height;
}

namespace {

// How far ahead the comparison looks for a call that moved within the list (a particle
// born or gone shifts everything after it).
constexpr std::size_t LOOKAHEAD = 24;
// Damage boxes closer than this are drawn as one; past MAX_DAMAGE_BOXES boxes are merged.
constexpr int DAMAGE_GAP = 2;
constexpr std::size_t MAX_DAMAGE_BOXES = 48;
// A frame damaged over more than this share of its area is cheaper drawn in full.
constexpr double FULL_REDRAW_SHARE = 0.7;

}  // namespace

// How many calls after calls[from] come before one equal to `call`, within the look-ahead;
// 0 when none is found.
std::size_t SdlRenderer::CallsUntil(const std::vector<Call>& calls, std::size_t from,
                                    const Call& call) {
    for (std::size_t k = 1; k <= LOOKAHEAD && from + k < calls.size(); ++k) {
        if (calls[from + k] == call) {
            return k;
        }
    }
    return 0;
}

bool SdlRenderer::FindDamage() {
    mDamage.clear();
    const std::vector<Call>& before = mPreviousCalls;
    const std::vector<Call>& now = mCalls;
    // The calls both frames share, in the same order, draw the same pixels; everything
    // else is damage, where it was and where it is.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() && j < now.size()) {
        if (before[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        // Calls born (or gone) in between shift the rest: skip them as damage.
        if (const std::size_t added = CallsUntil(now, j, before[i]); added > 0) {
            for (const std::size_t end = j + added; j < end; ++j) {
                AddDamage(now[j].bounds);
            }
            continue;
        }
        if (const std::size_t removed = CallsUntil(before, i, now[j]); removed > 0) {
            for (const std::size_t end = i + removed; i < end; ++i) {
                AddDamage(before[i].bounds);
            }
            continue;
        }
        AddDamage(before[i++].bounds);
        AddDamage(now[j++].bounds);
    }
    for (; i < before.size(); ++i) {
        AddDamage(before[i].bounds);
    }
    for (; j < now.size(); ++j) {
        AddDamage(now[j].bounds);
    }

    // A scaled or turned copy is drawn whole or not at all: a box that cuts one grows.
    for (bool grown = true; grown;) {
        grown = false;
        for (const Call& call : now) {
            if (!call.ClipSensitive()) {
                continue;
            }
            const PixelBox bounds{std::max(call.bounds.x0, 0), std::max(call.bounds.y0, 0),
                                  std::min(call.bounds.x1, mPreviousWidth),
                                  std::min(call.bounds.y1, mPreviousHeight)};
            for (PixelBox& box : mDamage) {
                if (box.Overlaps(bounds) && !box.Holds(bounds)) {
                    const PixelBox united = box.United(bounds);
                    box = {};
                    AddDamage(united);
                    grown = true;
                    break;
                }
            }
        }
        std::erase_if(mDamage, [](const PixelBox& box) { return box.Empty(); });
    }
    std::int64_t area = 0;
    for (const PixelBox& box : mDamage) {
        area += box.Area();
    }
    const double total = static_cast<double>(mPreviousWidth) * mPreviousHeight;
    return static_cast<double>(area) <= FULL_REDRAW_SHARE * total;
}

void SdlRenderer::AddDamage(PixelBox box) {
    box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, mPreviousWidth),
           std::min(box.y1, mPreviousHeight)};
    if (box.Empty()) {
        return;
    }
    // Merge with every box it touches (or nearly), until it touches none.
    for (bool merged = true; merged;) {
        merged = false;
        const PixelBox near{box.x0 - DAMAGE_GAP, box.y0 - DAMAGE_GAP, box.x1 + DAMAGE_GAP,
                            box.y1 + DAMAGE_GAP};
        for (PixelBox& other : mDamage) {
            if (!other.Empty() && other.Overlaps(near)) {
                box = box.United(other);
                other = {};
                merged = true;
            }
        }
    }
    for (PixelBox& slot : mDamage) {
        if (slot.Empty()) {
            slot = box;
            return;
        }
    }
    if (mDamage.size() < std::min(MAX_DAMAGE_BOXES, mMaxDamageBoxes)) {
        mDamage.push_back(box);
        return;
    }
    // Too many boxes: join the one that grows least.
    PixelBox* best = &mDamage.front();
    std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
    for (PixelBox& other : mDamage) {
        const std::int64_t growth = other.United(box).Area() - other.Area();
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = &other;
        }
    }
    const PixelBox united = best->United(box);
    *best = {};
    AddDamage(united);
}

void SdlRenderer::Resolve(const DrawCommand& command) {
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
    if (command.kind == DrawKind::Text) {
        ResolveText(command);
    } else if (command.sprite == Sprite::None) {
        ResolveRectangle(command);
    } else {
        ResolveSprite(command);
    }
}

void SdlRenderer::EndFrame() {
    if (mWindow != nullptr && mShowOnlyDamage && !mSoftware) {
        // A GL window that keeps its pixels (a page's canvas) shows whatever was drawn into
        // it; a frame that drew nothing is not presented at all.
        mShowOnlyDamage = false;
        if (!mDamage.empty()) {
            SDL_RenderPresent(mRenderer);
        }
        if (mFrame % EVICT_EVERY_FRAMES == 0) {
            Evict();
        }
        return;
    }
    if (mWindow != nullptr && mShowOnlyDamage && mFrame % FULL_PRESENT_EVERY_FRAMES != 0) {
        // Only the boxes drawn again reach the screen; now and then the whole frame does,
        // so that a part of the window the system lost comes back soon.
        SDL_RenderFlush(mRenderer);
        mDamageRects.clear();
        for (const PixelBox& box : mDamage) {
            mDamageRects.push_back({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0});
        }
        if (mDamageRects.empty() ||
            SDL_UpdateWindowSurfaceRects(mWindow, mDamageRects.data(),
                                         static_cast<int>(mDamageRects.size())) == 0) {
            mShowOnlyDamage = false;
            if (mFrame % EVICT_EVERY_FRAMES == 0) {
                Evict();
            }
            return;
        }
    }
    mShowOnlyDamage = false;
    SDL_RenderPresent(mRenderer);
    if (mFrame % EVICT_EVERY_FRAMES == 0) {
        Evict();
    }
}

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

void SdlRenderer::ResolveRectangle(const DrawCommand& command) {
    const Rect r = command.dest.Sub(ClampCrop(command.crop));
    const Color c = command.color.Clamped();
    Call call;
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
        call.kind = Call::Kind::Fill;
        call.dst[0] = static_cast<float>(x0);
        call.dst[1] = static_cast<float>(y0);
        call.dst[2] = static_cast<float>(x1 - x0);
        call.dst[3] = static_cast<float>(y1 - y0);
        call.bounds = {x0, y0, x1, y1};
        mCalls.push_back(call);
        return;
    }
    // A turned rectangle: SDL's software renderer would build a rotated surface for a
    // turned texture copy on every draw, so it is filled as two triangles' pixels.
    const float radians = command.rotation * RADIANS_PER_DEGREE;
    const float cs = std::cos(radians);
    const float sn = std::sin(radians);
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = corners[i] - command.pivot;
        call.corners[2 * i] = command.pivot.x + d.x * cs - d.y * sn;
        call.corners[2 * i + 1] = command.pivot.y + d.x * sn + d.y * cs;
        minX = std::min(minX, call.corners[2 * i]);
        maxX = std::max(maxX, call.corners[2 * i]);
        minY = std::min(minY, call.corners[2 * i + 1]);
        maxY = std::max(maxY, call.corners[2 * i + 1]);
    }
    if (maxX < 0.0f || maxY < 0.0f || minX > mOutputWidth || minY > mOutputHeight) {
        return;
    }
    call.kind = mSoftware && !mReference ? Call::Kind::TurnedFill : Call::Kind::Triangles;
    const auto lo = [](float v) { return static_cast<int>(std::floor(v)) - 1; };
    const auto hi = [](float v) { return static_cast<int>(std::ceil(v)) + 1; };
    call.bounds = {lo(minX), lo(minY), hi(maxX), hi(maxY)};
    mCalls.push_back(call);
}

void SdlRenderer::ResolveSprite(const DrawCommand& command) {
    const int w = Round(command.dest.width);
    const int h = Round(command.dest.height);
    const Rect crop = ClampCrop(command.crop);
    if (w < 1 || h < 1 || crop.width <= 0.0f || crop.height <= 0.0f) {
        return;
    }
    const bool rotated = IsRotated(command.rotation);
    const Rect& dest = command.dest;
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
        // Whole pixels, so the software renderer copies without scaling.
        const SDL_FRect dst{static_cast<float>(Round(command.dest.x) + sx0),
                            static_cast<float>(Round(command.dest.y) + sy0),
                            static_cast<float>(src.w), static_cast<float>(src.h)};
        const float quarterTurns = rotated ? command.rotation / 90.0f : 0.0f;
        const float pivotX = command.pivot.x - dst.x;
        const float pivotY = command.pivot.y - dst.y;
        // Only about a whole-pixel pivot: SDL places the turned copy from a fractional one
        // in a way not matched here (a sliding strip's arrows keep SDL's own turn).
        if (rotated && !mReference && texture->readable &&
            quarterTurns == std::round(quarterTurns) && pivotX == std::floor(pivotX) &&
            pivotY == std::floor(pivotY)) {
            // The software renderer turns the texture into a new surface on every draw and
            // copies that unscaled at the turned rectangle's corner; a turned texture made
            // once draws the same pixels there (a hint arrow, say).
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
            if (minX >= 0 && minY >= 0 && minX + tw <= Round(mOutputWidth) &&
                minY + th <= Round(mOutputHeight)) {
                if (const Texture* turned = TurnedTexture(*texture, src, quarters)) {
                    AddCopy(*turned, command.color, colorMod, {0, 0, tw, th},
                            {static_cast<float>(minX), static_cast<float>(minY),
                             static_cast<float>(tw), static_cast<float>(th)},
                            true, 0.0f, {});
                    return;
                }
            }
        }
        AddCopy(*texture, command.color, colorMod, src, dst, true,
                rotated ? command.rotation : 0.0f,
                {command.pivot.x - dst.x, command.pivot.y - dst.y});
        return;
    }

    ++mStats.scaledSpriteDraws;
    const Rect d =
        command.dest.Sub({static_cast<float>(sx0) / tw, static_cast<float>(sy0) / th,
                          static_cast<float>(src.w) / tw, static_cast<float>(src.h) / th});
    const SDL_FRect dst{d.x, d.y, d.width, d.height};
    // The software renderer truncates the rectangle to whole pixels, stretches the texture
    // into a new surface and blends that unscaled; a stretched texture kept from an earlier
    // frame draws the same pixels without the allocations (a pulsing ring, say).
    const int x = static_cast<int>(dst.x);
    const int y = static_cast<int>(dst.y);
    const int sw = static_cast<int>(dst.w);
    const int sh = static_cast<int>(dst.h);
    if (!mReference && !rotated && texture->readable && sw > 0 && sh > 0 &&
        (sw != src.w || sh != src.h) && x >= 0 && y >= 0 && x + sw <= Round(mOutputWidth) &&
        y + sh <= Round(mOutputHeight)) {
        if (const Texture* scaled = ScaledTexture(*texture, src, sw, sh)) {
            AddCopy(*scaled, command.color, colorMod, {0, 0, sw, sh},
                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>(sw),
                     static_cast<float>(sh)},
                    true, 0.0f, {});
            return;
        }
    }
    AddCopy(*texture, command.color, colorMod, src, dst, false, rotated ? command.rotation : 0.0f,
            {command.pivot.x - dst.x, command.pivot.y - dst.y});
}

void SdlRenderer::AddCopy(const Texture& texture, const Color& color, bool colorMod,
                          const SDL_Rect& src, const SDL_FRect& dst, bool whole, float angle,
                          SDL_FPoint center) {
    Call call;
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
    call.src[0] = src.x;
    call.src[1] = src.y;
    call.src[2] = src.w;
    call.src[3] = src.h;
    call.dst[0] = dst.x;
    call.dst[1] = dst.y;
    call.dst[2] = dst.w;
    call.dst[3] = dst.h;
    if (angle != 0.0f) {
        call.kind = Call::Kind::TurnedCopy;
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
        call.kind = Call::Kind::Copy;
        call.bounds = {static_cast<int>(dst.x), static_cast<int>(dst.y),
                       static_cast<int>(dst.x) + src.w, static_cast<int>(dst.y) + src.h};
    } else {
        call.kind = Call::Kind::ScaledCopy;
        call.bounds = {static_cast<int>(std::floor(dst.x)) - 1,
                       static_cast<int>(std::floor(dst.y)) - 1,
                       static_cast<int>(std::ceil(dst.x + dst.w)) + 1,
                       static_cast<int>(std::ceil(dst.y + dst.h)) + 1};
    }
    mCalls.push_back(call);
}

void SdlRenderer::Issue(const Call& call, const PixelBox& clip) {
    switch (call.kind) {
        case Call::Kind::Fill: {
            SDL_SetRenderDrawBlendMode(mRenderer,
                                       call.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(mRenderer, call.r, call.g, call.b, call.a);
            const SDL_Rect rect{static_cast<int>(call.dst[0]), static_cast<int>(call.dst[1]),
                                static_cast<int>(call.dst[2]), static_cast<int>(call.dst[3])};
            SDL_RenderFillRect(mRenderer, &rect);
            return;
        }
        case Call::Kind::TurnedFill:
            FillTurned(call, clip);
            return;
        case Call::Kind::Triangles: {
            const SDL_Color color{call.r, call.g, call.b, call.a};
            SDL_Vertex vertices[4];
            for (int i = 0; i < 4; ++i) {
                vertices[i].position = {call.corners[2 * i], call.corners[2 * i + 1]};
                vertices[i].color = color;
                vertices[i].tex_coord = {0.0f, 0.0f};
            }
            static const int INDICES[6] = {0, 1, 2, 0, 2, 3};
            SDL_SetRenderDrawBlendMode(mRenderer,
                                       call.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(mRenderer, nullptr, vertices, 4, INDICES, 6);
            return;
        }
        default:
            break;
    }
    if (call.kind == Call::Kind::Copy && BlendModulated(call, clip)) {
        return;
    }
    SDL_SetTextureAlphaMod(call.texture, call.a);
    SDL_SetTextureColorMod(call.texture, call.r, call.g, call.b);
    const SDL_Rect src{call.src[0], call.src[1], call.src[2], call.src[3]};
    const SDL_FRect dst{call.dst[0], call.dst[1], call.dst[2], call.dst[3]};
    if (call.kind == Call::Kind::Copy) {
        const SDL_Rect whole{static_cast<int>(dst.x), static_cast<int>(dst.y), src.w, src.h};
        SDL_RenderCopy(mRenderer, call.texture, &src, &whole);
    } else if (call.kind == Call::Kind::ScaledCopy) {
        SDL_RenderCopyF(mRenderer, call.texture, &src, &dst);
    } else {
        const SDL_FPoint center{call.center[0], call.center[1]};
        SDL_RenderCopyExF(mRenderer, call.texture, &src, &dst, call.angle, &center, SDL_FLIP_NONE);
    }
}

namespace {

// Rows of the texture a blended turned fill is copied from.
constexpr int SPAN_ROWS = 32;

// A corner in SDL's triangle fixed point: whole pixels times two, so that a pixel's centre
// is an odd number.
struct HalfPixel {
    std::int64_t x;
    std::int64_t y;
};

std::int64_t Cross(HalfPixel a, HalfPixel b, std::int64_t cx, std::int64_t cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// SDL's top-left rule: which edges own the pixel centres that lie exactly on them.
bool IsTopLeft(HalfPixel a, HalfPixel b, bool clockwise) {
    if (clockwise) {
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    }
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The columns [x0, x1) of row `y` that SDL's software fill of the triangle covers, within
// [lo, hi): the pixels whose centres pass its three edge tests. False when none do.
bool TriangleRow(const HalfPixel (&t)[3], int y, int lo, int hi, int& x0, int& x1) {
    const std::int64_t area = Cross(t[0], t[1], t[2].x, t[2].y);
    if (area == 0) {
        return false;
    }
    const bool clockwise = area > 0;
    const std::int64_t sign = clockwise ? 1 : -1;
    // SDL's loop runs over the triangle's bounding box only.
    std::int64_t minY = std::min({t[0].y, t[1].y, t[2].y}) / 2;
    std::int64_t maxY = std::max({t[0].y, t[1].y, t[2].y}) / 2;
    if (y < minY || y >= maxY) {
        return false;
    }
    std::int64_t from = std::max<std::int64_t>(lo, std::min({t[0].x, t[1].x, t[2].x}) / 2);
    std::int64_t to = std::min<std::int64_t>(hi, std::max({t[0].x, t[1].x, t[2].x}) / 2);
    const std::int64_t cy = 2 * std::int64_t{y} + 1;
    const int edges[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (const auto& edge : edges) {
        const HalfPixel a = t[edge[0]];
        const HalfPixel b = t[edge[1]];
        const std::int64_t bias = IsTopLeft(a, b, clockwise) ? 0 : -1;
        // The edge test at column x is base + step * x >= 0.
        const std::int64_t base = sign * Cross(a, b, 1, cy) + bias;
        const std::int64_t step = sign * -2 * (b.y - a.y);
        if (step == 0) {
            if (base < 0) {
                return false;
            }
        } else if (step > 0) {
            from = std::max(from, -FloorDiv(base, step));  // ceil(-base / step)
        } else {
            to = std::min(to, FloorDiv(base, -step) + 1);
        }
    }
    if (to <= from) {
        return false;
    }
    x0 = static_cast<int>(from);
    x1 = static_cast<int>(to);
    return true;
}

}  // namespace

void SdlRenderer::FillTurned(const Call& call, const PixelBox& clip) {
    // The corners as SDL's geometry takes them: truncated to whole pixels.
    HalfPixel p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = {std::int64_t{static_cast<int>(call.corners[2 * i])} * 2,
                std::int64_t{static_cast<int>(call.corners[2 * i + 1])} * 2};
    }
    const HalfPixel first[3] = {p[0], p[1], p[2]};
    const HalfPixel second[3] = {p[0], p[2], p[3]};
    const int top = std::max(clip.y0, call.bounds.y0);
    const int bottom = std::min(clip.y1, call.bounds.y1);
    mSpanRects.clear();
    bool lastMergeable = false;
    for (int y = top; y < bottom; ++y) {
        int a0 = 0;
        int a1 = 0;
        int b0 = 0;
        int b1 = 0;
        const bool a = TriangleRow(first, y, clip.x0, clip.x1, a0, a1);
        const bool b = TriangleRow(second, y, clip.x0, clip.x1, b0, b1);
        int spans[2][2];
        int count = 0;
        if (a && b && (a1 == b0 || b1 == a0)) {
            spans[count][0] = std::min(a0, b0);
            spans[count++][1] = std::max(a1, b1);
        } else {
            if (a) {
                spans[count][0] = a0;
                spans[count++][1] = a1;
            }
            if (b) {
                spans[count][0] = b0;
                spans[count++][1] = b1;
            }
        }
        if (count == 1 && lastMergeable) {
            SDL_Rect& last = mSpanRects.back();
            if (last.x == spans[0][0] && last.w == spans[0][1] - spans[0][0] &&
                last.y + last.h == y) {
                ++last.h;
                continue;
            }
        }
        for (int i = 0; i < count; ++i) {
            mSpanRects.push_back({spans[i][0], y, spans[i][1] - spans[i][0], 1});
        }
        lastMergeable = count == 1;
    }
    if (mSpanRects.empty()) {
        return;
    }
    if (call.a == 255) {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(mRenderer, call.r, call.g, call.b, 255);
        SDL_RenderFillRects(mRenderer, mSpanRects.data(), static_cast<int>(mSpanRects.size()));
        return;
    }
    // SDL blends a triangle by blitting a scratch surface of its colour; copying rows of a
    // texture in that colour blends each pixel the same way.
    SetSpanColor(call);
    if (mSpanTexture == nullptr) {
        return;
    }
    for (const SDL_Rect& rect : mSpanRects) {
        for (int y = rect.y; y < rect.y + rect.h; y += SPAN_ROWS) {
            const int rows = std::min(SPAN_ROWS, rect.y + rect.h - y);
            const SDL_Rect src{0, 0, rect.w, rows};
            const SDL_Rect dst{rect.x, y, rect.w, rows};
            SDL_RenderCopy(mRenderer, mSpanTexture, &src, &dst);
        }
    }
}

namespace {

// x / 255 rounded down, exactly, for x up to 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x * 0x8081u) >> 23;
}

}  // namespace

namespace {

#if defined(__SSE2__)
__m128i Div255(__m128i x) {  // per 16-bit lane, exact for x up to 255 * 255
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
}

// Two ARGB pixels in 16-bit lanes (b, g, r, a each): SDL's modulated blend of `s` over `d`.
__m128i BlendPixels(__m128i s, __m128i d, __m128i modulation, std::uint32_t alphaMod,
                    bool modulateColor) {
    if (modulateColor) {
        s = Div255(_mm_mullo_epi16(s, modulation));  // the alpha lane is multiplied by 255
    }
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(3, 3, 3, 3));
    alpha = Div255(_mm_mullo_epi16(alpha, _mm_set1_epi16(static_cast<short>(alphaMod))));
    // The colour premultiplied by alpha; the alpha lane times 255 stays alpha.
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opaque =
        _mm_or_si128(_mm_andnot_si128(alphaLane, s), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
    const __m128i premultiplied = Div255(_mm_mullo_epi16(opaque, alpha));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(premultiplied, Div255(_mm_mullo_epi16(keep, d)));
}
#endif

}  // namespace

bool SdlRenderer::BlendModulated(const Call& call, const PixelBox& clip) {
    // SDL blends a modulated copy with its generic per-pixel blitter, several times as slow
    // as a plain blended copy, and the dust particles fade all the time. On the software
    // renderer the same arithmetic is done here, straight into the target's pixels.
    const bool modulateColor = call.r != 255 || call.g != 255 || call.b != 255;
    const bool modulateAlpha = call.a != 255;
    SDL_Surface* target = mSurface != nullptr  ? mSurface
                          : mWindow != nullptr ? SDL_GetWindowSurface(mWindow)
                                               : nullptr;
    if (mReference || !call.readable || target == nullptr || (!modulateColor && !modulateAlpha) ||
        target->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(target)) {
        return false;
    }
    const int dx = static_cast<int>(call.dst[0]);
    const int dy = static_cast<int>(call.dst[1]);
    const int x0 = std::max({dx, clip.x0, 0});
    const int y0 = std::max({dy, clip.y0, 0});
    const int x1 = std::min({dx + call.src[2], clip.x1, target->w});
    const int y1 = std::min({dy + call.src[3], clip.y1, target->h});
    if (x1 <= x0 || y1 <= y0) {
        return true;
    }
    void* texels = nullptr;
    int texturePitch = 0;
    SDL_RenderFlush(mRenderer);  // what is queued lies beneath
    if (SDL_LockTexture(call.texture, nullptr, &texels, &texturePitch) != 0) {
        return false;
    }
    const auto blend = [&](auto modulateColorTag) {
        constexpr bool MODULATE_COLOR = decltype(modulateColorTag)::value;
        const std::uint32_t mr = call.r;
        const std::uint32_t mg = call.g;
        const std::uint32_t mb = call.b;
        const std::uint32_t ma = call.a;
#if defined(__SSE2__)
        const __m128i modulation = _mm_setr_epi16(
            static_cast<short>(mb), static_cast<short>(mg), static_cast<short>(mr), 255,
            static_cast<short>(mb), static_cast<short>(mg), static_cast<short>(mr), 255);
#endif
        for (int y = y0; y < y1; ++y) {
            const auto* src =
                reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(texels) +
                    static_cast<std::ptrdiff_t>(call.src[1] + y - dy) * texturePitch) +
                (call.src[0] + x0 - dx);
            auto* dst =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * target->pitch) +
                x0;
            // Without branches, so that the compiler can blend several pixels at once; a
            // fully transparent pixel comes out unchanged, as in SDL.
            int i = 0;
            const int n = x1 - x0;
#if defined(__SSE2__)
            // Four pixels at a time in 16-bit lanes: each product of two bytes fits, and
            // Div255 of one is exact.
            for (; i + 4 <= n; i += 4) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
                const __m128i lo = BlendPixels(_mm_unpacklo_epi8(s, _mm_setzero_si128()),
                                               _mm_unpacklo_epi8(d, _mm_setzero_si128()),
                                               modulation, ma, MODULATE_COLOR);
                const __m128i hi = BlendPixels(_mm_unpackhi_epi8(s, _mm_setzero_si128()),
                                               _mm_unpackhi_epi8(d, _mm_setzero_si128()),
                                               modulation, ma, MODULATE_COLOR);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
            }
#endif
            for (; i < n; ++i) {
                const std::uint32_t s = src[i];
                const std::uint32_t sa = Div255((s >> 24) * ma);
                std::uint32_t sr = (s >> 16) & 0xFF;
                std::uint32_t sg = (s >> 8) & 0xFF;
                std::uint32_t sb = s & 0xFF;
                if constexpr (MODULATE_COLOR) {
                    sr = Div255(sr * mr);
                    sg = Div255(sg * mg);
                    sb = Div255(sb * mb);
                }
                // SDL premultiplies only below full alpha; at 255 the product is the same.
                sr = Div255(sr * sa);
                sg = Div255(sg * sa);
                sb = Div255(sb * sa);
                const std::uint32_t d = dst[i];
                const std::uint32_t keep = 255 - sa;
                const std::uint32_t dr = sr + Div255(keep * ((d >> 16) & 0xFF));
                const std::uint32_t dg = sg + Div255(keep * ((d >> 8) & 0xFF));
                const std::uint32_t db = sb + Div255(keep * (d & 0xFF));
                const std::uint32_t da = sa + Div255(keep * (d >> 24));
                dst[i] = (da << 24) | (dr << 16) | (dg << 8) | db;
            }
        }
    };
    if (modulateColor) {
        blend(std::true_type{});
    } else {
        blend(std::false_type{});
    }
    SDL_UnlockTexture(call.texture);
    ++mStats.directBlends;
    return true;
}

void SdlRenderer::SetSpanColor(const Call& call) {
    const int width = std::max(1, Round(mOutputWidth));
    int textureWidth = 0;
    if (mSpanTexture != nullptr) {
        SDL_QueryTexture(mSpanTexture, nullptr, nullptr, &textureWidth, nullptr);
    }
    const std::uint32_t pixel = (std::uint32_t{call.a} << 24) | (std::uint32_t{call.r} << 16) |
                                (std::uint32_t{call.g} << 8) | call.b;
    if (mSpanTexture != nullptr && textureWidth >= width && pixel == mSpanColor) {
        return;
    }
    if (mSpanTexture == nullptr || textureWidth < width) {
        if (mSpanTexture != nullptr) {
            SDL_DestroyTexture(mSpanTexture);
        }
        mSpanTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, width, SPAN_ROWS);
        if (mSpanTexture == nullptr) {
            Log::Error(std::string("Renderer: cannot create a fill texture: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(mSpanTexture, SDL_BLENDMODE_BLEND);
        textureWidth = width;
    }
    mUpload.assign(static_cast<std::size_t>(textureWidth) * SPAN_ROWS, pixel);
    SDL_UpdateTexture(mSpanTexture, nullptr, mUpload.data(), textureWidth * 4);
    mSpanColor = pixel;
}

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

const SdlRenderer::Texture* SdlRenderer::FindSprite(Sprite sprite, int width, int height,
                                                    std::uint32_t rgb) {
    const auto it = mSpriteTextures.find(TextureKey(sprite, width, height, rgb));
    if (it == mSpriteTextures.end()) {
        return nullptr;
    }
    it->second.lastUsed = mFrame;
    return &it->second;
}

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
    for (std::uint32_t& out : mUpload) {
        const std::uint32_t r = (p[0] * tr + 127) / 255;
        const std::uint32_t g = (p[1] * tg + 127) / 255;
        const std::uint32_t b = (p[2] * tb + 127) / 255;
        out = (std::uint32_t{p[3]} << 24) | (r << 16) | (g << 8) | b;
        p += 4;
    }
    // On the software renderer a sprite texture is streaming, which lets its pixels be
    // read in place (BlendModulated).
    const bool readable = mSoftware;
    SDL_Texture* texture = SDL_CreateTexture(
        mRenderer, SDL_PIXELFORMAT_ARGB8888,
        readable ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) {
        Log::Error(std::string("Renderer: cannot create a sprite texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, mUpload.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++mStats.spriteTextures;
    mStats.textureBytes += static_cast<std::size_t>(width) * height * 4;
    Texture& entry = mSpriteTextures[TextureKey(sprite, width, height, rgb)];
    entry = {texture, width, height, mFrame, mNextTextureId++, readable};
    return &entry;
}

void SdlRenderer::ResolveText(const DrawCommand& command) {
    if (!command.text) {
        return;
    }
    TextBlock& block = *command.text;
    const TextLayout& layout = block.Layout(*mFonts);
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
        if (!rotated && (left >= mOutputWidth || top >= mOutputHeight ||
                         left + line.width * scale <= 0.0f || top + line.height * scale <= 0.0f)) {
            continue;  // off screen: no texture to make
        }
        // Each run has its own face, shaped in its script and direction; runs sit on the
        // line's baseline whatever their faces' ascents.
        for (int r = 0; r < line.runCount; ++r) {
            const TextRunInfo& run = layout.runs[static_cast<std::size_t>(line.firstRun + r)];
            ResolveTextRun(command, text.substr(run.byteBegin, run.byteEnd - run.byteBegin), run.face,
                        layout.fontSize, tint, left + run.x * scale,
                        command.dest.y + line.baseline * scale -
                            mFonts->Metrics(run.face, layout.fontSize).ascent * scale);
        }
    }
}

void SdlRenderer::ResolveTextRun(const DrawCommand& command, std::string_view part, FontId font,
                                 int size, const Tint& tint, float left, float top) {
    const float scale = command.textScale > 0.0f ? command.textScale : 1.0f;
    const bool rotated = IsRotated(command.rotation);
    bool colorMod = tint.colorMod;
    const Texture* texture = FindLine(font, size, tint.rgb, part);
    if (!texture && tint.unsteady) {
        // A new colour: modulate the white line if there is one, or make one if this line
        // already needed a new colour on the frame before (a colour animation). A line
        // merely recoloured, or new, is rendered once in its colour.
        texture = FindLine(font, size, WHITE, part);
        if (!texture && mHistory.Note(LineKey(font, size, WHITE, part), mFrame)) {
            texture = MakeLine(font, size, WHITE, part);
        }
        colorMod = texture != nullptr;
    }
    if (!texture) {
        texture = MakeLine(font, size, tint.rgb, part);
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
    AddCopy(*texture, command.color, colorMod, src, dst, false, rotated ? command.rotation : 0.0f,
            {command.pivot.x - left, command.pivot.y - top});
}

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
    if (it == mTextTextures.end() || it->second.text != line ||
        it->second.fontAndSize != FontAndSize(font, size) || it->second.rgb != rgb) {
        return nullptr;
    }
    it->second.texture.lastUsed = mFrame;
    return &it->second.texture;
}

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
    Release(entry.texture);
    entry.texture = {texture, w, h, mFrame, mNextTextureId++, false};
    entry.text.assign(line);
    entry.fontAndSize = FontAndSize(font, size);
    entry.rgb = rgb;
    return &entry.texture;
}

template <typename Fill>
const SdlRenderer::Texture* SdlRenderer::DeriveTexture(const Texture& source,
                                                       const std::array<int, 7>& key, int w, int h,
                                                       int& madeCount, Fill&& fill) {
    if (auto it = mDerivedTextures.find(key); it != mDerivedTextures.end()) {
        it->second.lastUsed = mFrame;
        return &it->second;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) {
        return nullptr;
    }
    void* from = nullptr;
    void* to = nullptr;
    int fromPitch = 0;
    int toPitch = 0;
    bool made = false;
    SDL_RenderFlush(mRenderer);
    if (SDL_LockTexture(source.texture, nullptr, &from, &fromPitch) == 0) {
        if (SDL_LockTexture(texture, nullptr, &to, &toPitch) == 0) {
            made = fill(from, fromPitch, to, toPitch);
            SDL_UnlockTexture(texture);
        }
        SDL_UnlockTexture(source.texture);
    }
    if (!made) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    mStats.textureBytes += static_cast<std::size_t>(w) * h * 4;
    ++madeCount;
    Texture& entry = mDerivedTextures[key];
    entry = {texture, w, h, mFrame, mNextTextureId++, true};
    return &entry;
}

const SdlRenderer::Texture* SdlRenderer::ScaledTexture(const Texture& source, const SDL_Rect& src,
                                                       int w, int h) {
    const std::array<int, 7> key{static_cast<int>(source.id), src.x, src.y, src.w, src.h, w, h};
    return DeriveTexture(
        source, key, w, h, mStats.stretchedTextures,
        [&](void* from, int fromPitch, void* to, int toPitch) {
            SDL_Surface* in = SDL_CreateRGBSurfaceWithFormatFrom(
                from, source.width, source.height, 32, fromPitch, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface* out =
                SDL_CreateRGBSurfaceWithFormatFrom(to, w, h, 32, toPitch, SDL_PIXELFORMAT_ARGB8888);
            const bool made = in != nullptr && out != nullptr &&
                              SDL_SoftStretchLinear(in, &src, out, nullptr) == 0;
            SDL_FreeSurface(in);
            SDL_FreeSurface(out);
            return made;
        });
}

const SdlRenderer::Texture* SdlRenderer::TurnedTexture(const Texture& source, const SDL_Rect& src,
                                                       int quarters) {
    // Kept with the stretched textures, told apart by a negative width.
    const std::array<int, 7> key{
        static_cast<int>(source.id), src.x, src.y, src.w, src.h, -1, quarters};
    const int w = quarters % 2 == 1 ? src.h : src.w;
    const int h = quarters % 2 == 1 ? src.w : src.h;
    return DeriveTexture(
        source, key, w, h, mStats.turnedTextures,
        [&](void* from, int fromPitch, void* to, int toPitch) {
            const auto in = [&](int x, int y) {
                return reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(from) +
                    static_cast<std::ptrdiff_t>(src.y + y) * fromPitch)[src.x + x];
            };
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(
                    static_cast<std::uint8_t*>(to) + static_cast<std::ptrdiff_t>(y) * toPitch);
                for (int x = 0; x < w; ++x) {
                    // Clockwise on screen, y down.
                    row[x] = quarters == 0   ? in(x, y)
                             : quarters == 1 ? in(y, src.h - 1 - x)
                             : quarters == 2 ? in(src.w - 1 - x, src.h - 1 - y)
                                             : in(src.w - 1 - y, x);
                }
            }
            return true;
        });
}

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
    for (auto& [key, texture] : mDerivedTextures) {
        Release(texture);
    }
    mDerivedTextures.clear();
    mMasks.clear();
}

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
            mask->second.lastUsed = std::max(mask->second.lastUsed, it->second.lastUsed);
        }
        ++it;
    }
    std::erase_if(mMasks, [&](const auto& entry) { return stale(entry.second.lastUsed); });
    for (auto it = mDerivedTextures.begin(); it != mDerivedTextures.end();) {
        if (stale(it->second.lastUsed)) {
            Release(it->second);
            it = mDerivedTextures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = mTextTextures.begin(); it != mTextTextures.end();) {
        if (stale(it->second.texture.lastUsed)) {
            Release(it->second.texture);
            it = mTextTextures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vorlix
