#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/render/PixelBox.h"
#include "platform/backends/sdl/SdlDrawCall.h"
#include "platform/backends/sdl/SdlRenderStats.h"

namespace vorlix {

// Draws resolved calls on an SDL renderer, within a clip box. Most are SDL's own calls; on
// the software renderer turned fills are filled by rows (TurnedSpans), blended ones laid into
// the target surface by FillBlend, and modulated copies of readable textures are blended by
// ModulatedBlend into it, where SDL's generic blitter is several times as slow as its plain
// blended copy. Nothing here allocates once its buffers have reached their working size.
class SdlCallDrawer {
public:
    SdlCallDrawer(SDL_Renderer* renderer, SdlRenderStats& stats);
    ~SdlCallDrawer();
    SdlCallDrawer(const SdlCallDrawer&) = delete;
    SdlCallDrawer& operator=(const SdlCallDrawer&) = delete;

    // For the frame to come: the output's width, and the surface the renderer draws into when
    // modulated copies may be blended into it directly (else null).
    void SetOutput(int width, SDL_Surface* target) {
        mWidth = width;
        mTarget = target;
    }
    // Draws the call's pixels within `clip`. Fills and 1:1 copies are cut to it, turned fills
    // filled only inside it; scaled and turned copies and triangles are drawn whole, and
    // their caller keeps them inside it (SDL's clip rectangle would shift their sampling).
    void Draw(const SdlDrawCall& call, const PixelBox& clip);
    // Opaque rectangles in one colour, in calls few enough rectangles for SDL to take them
    // without a buffer of its own.
    void FillOpaque(const std::vector<SDL_Rect>& rects, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b);

private:
    void FillTurned(const SdlDrawCall& call, const PixelBox& clip);
    // A blended turned fill's spans laid straight into the target surface (FillBlend); false
    // where there is none to lay them into.
    bool BlendTurnedFill(const SdlDrawCall& call);
    bool BlendModulated(const SdlDrawCall& call, const PixelBox& clip);
    // The span texture, in the call's colour and at least as wide as the output.
    bool SetSpanColor(const SdlDrawCall& call);

    SDL_Renderer* mRenderer;
    SdlRenderStats& mStats;
    int mWidth = 0;
    SDL_Surface* mTarget = nullptr;
    std::vector<PixelBox> mSpans;
    std::vector<SDL_Rect> mSpanRects;
    // The rows a blended turned fill is copied from, in its colour.
    SDL_Texture* mSpanTexture = nullptr;
    std::uint32_t mSpanColor = 0;
    std::vector<std::uint32_t> mUpload;
};

}  // namespace vorlix
