/*
 * Carries out draw calls one at a time, through SDL's renderer or by writing straight into the
 * target surface's pixels. Draw picks the path by the call's kind: plain fills, triangles and
 * copies end in SDL calls, while turned fills are first cut into axis-aligned spans. Blended
 * turned fills and tinted 1:1 copies try the direct pixel path first and go through SDL when it
 * declines. Direct writes skip SDL's command queue, so the queue is flushed before them to keep
 * the painting order. The span lists, the span texture and its colour are kept from call to call.
 */
#include "platform/backends/sdl/SdlCallDrawer.h"

#include <algorithm>
#include <string>

#include "platform/base/Log.h"
#include "platform/render/FillBlend.h"
#include "platform/render/ModulatedBlend.h"
#include "platform/render/TurnedSpans.h"

namespace vorlix {
namespace {

// Rows of the texture a blended turned fill is copied from.
constexpr int SPAN_ROWS = 32;
// SDL copies more rectangles than this into a buffer it allocates per call (its stack buffer
// holds 128 bytes of float rectangles).
constexpr std::size_t RECTS_PER_CALL = 7;

}  // namespace

// The renderer is borrowed and never destroyed here, and the stats object must outlive the drawer
// because only a reference is held.
SdlCallDrawer::SdlCallDrawer(SDL_Renderer* renderer, SdlRenderStats& stats)
    : mRenderer(renderer), mStats(stats) {}

// The span texture belongs to the renderer as well: SDL_DestroyRenderer frees a renderer's
// textures, so the drawer has to go first or this would touch freed memory.
SdlCallDrawer::~SdlCallDrawer() {
    if (mSpanTexture != nullptr) {
        SDL_DestroyTexture(mSpanTexture);
    }
}

// The clip box is applied here to fills, turned fills and 1:1 copies. Triangles and scaled or
// turned copies do not consult it and obey only the clip rectangle the renderer itself holds.
void SdlCallDrawer::Draw(const SdlDrawCall& call, const PixelBox& clip) {
    using Kind = SdlDrawCall::Kind;
    switch (call.kind) {
        case Kind::Fill: {
            SDL_SetRenderDrawBlendMode(mRenderer,
                                       call.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(mRenderer, call.r, call.g, call.b, call.a);
            const int x = static_cast<int>(call.dst[0]);
            const int y = static_cast<int>(call.dst[1]);
            // The casts drop fractions, so position and size are taken as whole pixels. A
            // destination of 10, 20, 30, 40 becomes the box from (10, 20) to (40, 60), its far
            // edges excluded, before the clip trims it.
            const PixelBox box = PixelBox{x, y, x + static_cast<int>(call.dst[2]),
                                          y + static_cast<int>(call.dst[3])}
                                     .Intersected(clip);
            if (!box.Empty()) {
                const SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
                SDL_RenderFillRect(mRenderer, &rect);
            }
            return;
        }
        case Kind::TurnedFill:
            FillTurned(call, clip);
            return;
        case Kind::Triangles: {
            const SDL_Color color{call.r, call.g, call.b, call.a};
            SDL_Vertex vertices[4];
            for (int i = 0; i < 4; ++i) {
                vertices[i].position = {call.corners[2 * i], call.corners[2 * i + 1]};
                vertices[i].color = color;
                vertices[i].tex_coord = {0.0f, 0.0f};
            }
            // Two triangles sharing the diagonal from corner 0 to corner 2, so the corners must
            // come in order around the shape.
            static const int INDICES[6] = {0, 1, 2, 0, 2, 3};
            SDL_SetRenderDrawBlendMode(mRenderer,
                                       call.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(mRenderer, nullptr, vertices, 4, INDICES, 6);
            return;
        }
        default:
            break;
    }
    // The direct path returns false only before it has written a pixel, so drawing the same call
    // through SDL afterwards cannot blend it twice.
    if (call.kind == Kind::Copy && BlendModulated(call, clip)) {
        return;
    }
    // Alpha and colour modulation stay on the texture after a copy. They are set even when all are
    // 255, or a tint from an earlier call would show in this one.
    SDL_SetTextureAlphaMod(call.texture, call.a);
    SDL_SetTextureColorMod(call.texture, call.r, call.g, call.b);
    const SDL_Rect src{call.src[0], call.src[1], call.src[2], call.src[3]};
    const SDL_FRect dst{call.dst[0], call.dst[1], call.dst[2], call.dst[3]};
    if (call.kind == Kind::Copy) {
        // Cut to the clip, source and destination alike: a 1:1 copy on whole pixels draws the
        // same pixels so, and needs no clip rectangle of the renderer's.
        const int x = static_cast<int>(dst.x);
        const int y = static_cast<int>(dst.y);
        const PixelBox box = PixelBox{x, y, x + src.w, y + src.h}.Intersected(clip);
        if (box.Empty()) {
            return;
        }
        // The source moves by as much as the clip cut from the destination. With a source at x
        // 100, 64 wide, drawn at x 10 and clipped from x 16, the part starts at 106 and is 58
        // wide.
        const SDL_Rect part{src.x + box.x0 - x, src.y + box.y0 - y, box.x1 - box.x0,
                            box.y1 - box.y0};
        const SDL_Rect to{box.x0, box.y0, part.w, part.h};
        SDL_RenderCopy(mRenderer, call.texture, &part, &to);
    } else if (call.kind == Kind::ScaledCopy) {
        SDL_RenderCopyF(mRenderer, call.texture, &src, &dst);
    } else {
        const SDL_FPoint center{call.center[0], call.center[1]};
        SDL_RenderCopyExF(mRenderer, call.texture, &src, &dst, call.angle, &center, SDL_FLIP_NONE);
    }
}

void SdlCallDrawer::FillOpaque(const std::vector<SDL_Rect>& rects, std::uint8_t r,
                               std::uint8_t g, std::uint8_t b) {
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, r, g, b, 255);
    // Sixteen rectangles go out as batches of 7, 7 and 2; an empty list draws nothing.
    for (std::size_t i = 0; i < rects.size(); i += RECTS_PER_CALL) {
        const std::size_t count = std::min(RECTS_PER_CALL, rects.size() - i);
        SDL_RenderFillRects(mRenderer, rects.data() + i, static_cast<int>(count));
    }
}

void SdlCallDrawer::FillTurned(const SdlDrawCall& call, const PixelBox& clip) {
    mSpans.clear();
    TurnedSpans::Find(call.corners, clip.Intersected(call.bounds), mSpans);
    if (mSpans.empty()) {
        return;
    }
    mSpanRects.resize(mSpans.size());
    for (std::size_t i = 0; i < mSpans.size(); ++i) {
        const PixelBox& span = mSpans[i];
        mSpanRects[i] = {span.x0, span.y0, span.x1 - span.x0, span.y1 - span.y0};
    }
    // Opaque spans need no blending, so they go out as plain rectangles.
    if (call.a == 255) {
        FillOpaque(mSpanRects, call.r, call.g, call.b);
        return;
    }
    if (BlendTurnedFill(call)) {
        return;
    }
    // Blended as rows of a texture in the fill's colour: SDL's blitter, as a sprite blends
    // (its blended fill rectangle rounds otherwise).
    if (!SetSpanColor(call)) {
        return;
    }
    for (const SDL_Rect& rect : mSpanRects) {
        // A span 70 rows high is copied as 32, 32 and 6 rows. Source and destination sizes match,
        // so nothing is scaled, and every copy can start at texel (0, 0) because the texture holds
        // a single colour.
        for (int y = rect.y; y < rect.y + rect.h; y += SPAN_ROWS) {
            const int rows = std::min(SPAN_ROWS, rect.y + rect.h - y);
            const SDL_Rect src{0, 0, rect.w, rows};
            const SDL_Rect dst{rect.x, y, rect.w, rows};
            SDL_RenderCopy(mRenderer, mSpanTexture, &src, &dst);
        }
    }
}

// Blends the spans FillTurned left in mSpans, so it must run after they are found. False means no
// pixel was touched and the texture path may still draw the fill.
bool SdlCallDrawer::BlendTurnedFill(const SdlDrawCall& call) {
    // A window's surface has no alpha; SDL's blitter lays the colours there by the same rule.
    if (mTarget == nullptr || (mTarget->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                               mTarget->format->format != SDL_PIXELFORMAT_RGB888)) {
        return false;
    }
    SDL_RenderFlush(mRenderer);  // what is queued lies beneath
    if (SDL_LockSurface(mTarget) != 0) {
        return false;
    }
    // Packed as alpha, red, green, blue from the top byte down: alpha 128 with pure red gives
    // 0x80FF0000.
    const std::uint32_t argb = (std::uint32_t{call.a} << 24) | (std::uint32_t{call.r} << 16) |
                               (std::uint32_t{call.g} << 8) | call.b;
    const PixelBox surface{0, 0, mTarget->w, mTarget->h};
    for (const PixelBox& span : mSpans) {
        // Writes go to raw memory, so each span is cut to the surface whatever clip the caller
        // passed.
        const PixelBox box = span.Intersected(surface);
        for (int y = box.y0; y < box.y1; ++y) {
            // The pitch counts bytes, so the row is reached on a byte pointer before the cast to
            // pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(mTarget->pixels) +
                                                         static_cast<std::ptrdiff_t>(y) *
                                                             mTarget->pitch);
            FillBlend::Row(argb, row + box.x0, box.x1 - box.x0);
        }
    }
    SDL_UnlockSurface(mTarget);
    return true;
}

// Returns true when the call is dealt with, including when nothing of it is visible, and false
// when SDL has to draw it. Untinted copies are left to SDL.
bool SdlCallDrawer::BlendModulated(const SdlDrawCall& call, const PixelBox& clip) {
    const bool modulated = call.r != 255 || call.g != 255 || call.b != 255 || call.a != 255;
    if (!modulated || !call.readable || mTarget == nullptr ||
        mTarget->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    const int dx = static_cast<int>(call.dst[0]);
    const int dy = static_cast<int>(call.dst[1]);
    const PixelBox box = PixelBox{dx, dy, dx + call.src[2], dy + call.src[3]}
                             .Intersected(clip)
                             .Intersected({0, 0, mTarget->w, mTarget->h});
    if (box.Empty()) {
        return true;
    }
    // What is queued lies beneath; then the target's and the texture's pixels are taken
    // through their locks.
    SDL_RenderFlush(mRenderer);
    void* texels = nullptr;
    int texturePitch = 0;
    if (SDL_LockTexture(call.texture, nullptr, &texels, &texturePitch) != 0) {
        return false;
    }
    if (SDL_LockSurface(mTarget) != 0) {
        SDL_UnlockTexture(call.texture);
        return false;
    }
    // The first visible texel: the source origin plus what the clip cut off the top and left. A
    // copy placed at y 20 and clipped from y 25 starts five rows into its source.
    const auto* source = reinterpret_cast<const std::uint32_t*>(
                             static_cast<const std::uint8_t*>(texels) +
                             static_cast<std::ptrdiff_t>(call.src[1] + box.y0 - dy) * texturePitch) +
                         (call.src[0] + box.x0 - dx);
    auto* destination =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(mTarget->pixels) +
                                         static_cast<std::ptrdiff_t>(box.y0) * mTarget->pitch) +
        box.x0;
    ModulatedBlend::Blend(source, texturePitch, destination, mTarget->pitch, box.x1 - box.x0,
                          box.y1 - box.y0, {call.r, call.g, call.b, call.a});
    SDL_UnlockSurface(mTarget);
    SDL_UnlockTexture(call.texture);
    ++mStats.directBlends;
    return true;
}

// Makes the span texture hold the call's colour and be at least mWidth wide, doing nothing when it
// already does. False means there is no texture to copy from; the next call tries again.
bool SdlCallDrawer::SetSpanColor(const SdlDrawCall& call) {
    const int width = std::max(1, mWidth);
    int textureWidth = 0;
    if (mSpanTexture != nullptr) {
        SDL_QueryTexture(mSpanTexture, nullptr, nullptr, &textureWidth, nullptr);
    }
    const std::uint32_t pixel = (std::uint32_t{call.a} << 24) | (std::uint32_t{call.r} << 16) |
                                (std::uint32_t{call.g} << 8) | call.b;
    if (mSpanTexture != nullptr && textureWidth >= width && pixel == mSpanColor) {
        return true;
    }
    // The texture only ever grows. A colour change alone keeps the existing one and refills it
    // below.
    if (mSpanTexture == nullptr || textureWidth < width) {
        if (mSpanTexture != nullptr) {
            SDL_DestroyTexture(mSpanTexture);
        }
        mSpanTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, width, SPAN_ROWS);
        if (mSpanTexture == nullptr) {
            Log::Error(std::string("Renderer: cannot create a fill texture: ") + SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(mSpanTexture, SDL_BLENDMODE_BLEND);
        textureWidth = width;
    }
    // Filled to the texture's real width, which may exceed the width asked for, so that the buffer
    // agrees with the pitch passed to SDL. At 540 wide that is 540 × 32 = 17280 pixels.
    mUpload.assign(static_cast<std::size_t>(textureWidth) * SPAN_ROWS, pixel);
    SDL_UpdateTexture(mSpanTexture, nullptr, mUpload.data(), textureWidth * 4);
    mSpanColor = pixel;
    return true;
}

}  // namespace vorlix
