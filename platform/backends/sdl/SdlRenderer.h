#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DamageSearch.h"
#include "platform/render/PixelBox.h"
#include "platform/render/Renderer.h"
#include "platform/backends/sdl/SdlCallDrawer.h"
#include "platform/backends/sdl/SdlCallResolver.h"
#include "platform/backends/sdl/SdlDrawCall.h"
#include "platform/backends/sdl/SdlFonts.h"
#include "platform/backends/sdl/SdlRenderStats.h"
#include "platform/backends/sdl/SdlTextureCache.h"

namespace vorlix {

// The renderer on an SDL_Renderer: a window's, or the software renderer over an offscreen
// surface (headless). It draws the way that is fast on the renderer it has:
//
// - Sprites come from SpriteRasterizer at their drawn size (see SpriteSizing) and live as
//   textures (SdlTextureCache). On the software renderer each tint colour gets its own
//   pre-tinted texture, since colour modulation there is three times slower than a plain
//   copy; on a GPU renderer one white texture per size is colour-modulated. A colour not seen
//   on the frame before (a colour animation) is modulated from the white texture until it
//   holds still, so an animated tint builds no texture per frame. Alpha (element and group
//   alpha) always goes through the texture's alpha modulation; on the software renderer a
//   modulated copy of a sprite is blended by the renderer's own kernel (ModulatedBlend),
//   several times as fast as SDL's generic blitter.
// - Fill amounts crop the source and the destination alike; unrotated sprites at their
//   texture's size are copied 1:1 on whole pixels; rotation uses RenderCopyEx.
// - On the software renderer, where SDL builds a scratch surface for every blended scaled
//   copy and every turned copy, a scaled sprite (a pulsing ring) and a sprite turned by
//   right angles about a whole-pixel pivot (a hint arrow) are drawn from a stretched or
//   turned texture made once and copied 1:1: the same pixels, without the allocations. A
//   stretch asked for only once (a card shrinking as it leaves, each frame at a new size) is
//   made in a scratch texture of the renderer's that the next such stretch fills again.
// - Only the part of a sprite that can reach the screen is drawn, and a sprite wholly off
//   screen makes no texture. A turned sprite still costs in proportion to that part on the
//   software renderer (the turned copy is built per draw): keep large turned shapes plain
//   rectangles, which are filled directly.
// - Each line of text is a texture, rendered once when its text, font, size or colour
//   first appears and reused after (a colour that changes every frame is modulated from a
//   white line instead); nothing is rendered with SDL_ttf on a frame that shows nothing
//   new.
// - Plain rectangles are filled directly. Turned ones on the software renderer are filled
//   row by row (TurnedSpans), without SDL's per-pixel triangle loop and its scratch surface,
//   and blended ones are laid into the surface by FillBlend, pixel for pixel as SDL would;
//   a GPU renderer draws them as two triangles.
// - Content about to appear can be made ahead (Prepare), and a frame that reveals steady
//   content drawn steady at once (ExpectSteadyFrame): a level change's fold then builds the
//   next board's textures on its cheap first frame, not on the frame that shows the board.
// - A frame given whole (DrawFrame) is drawn only where it differs from the frame before:
//   every command is resolved to the SDL call it makes, DamageSearch compares the calls with
//   the previous frame's, and only the boxes around those that changed are cleared and
//   drawn again, each call cut to the boxes it reaches (no clip rectangle, so that a GPU
//   draws a run of calls from one texture as one), and a software window shows only those.
//   That is done on the software renderer, whose surface keeps its pixels, and on a canvas
//   that keeps them (setKeepsPixels); a GL window's back buffer does not, so it draws every
//   frame in full. Scaled and turned copies are never cut by such a box (it grows to hold
//   them), since SDL shifts their sampling when it clips them; so the picture is the one a
//   full frame makes.
//
// - A large sprite (a board's background) and a white one are rasterised straight into their
//   streaming textures, with no bitmap between; another tint of a size is tinted from its
//   white texture. Textures let go of wait in a pool for the next sizes, the large ones at
//   the largest size asked, so that a level change makes no texture once play is under way.
//
// Textures unused for EVICT_AFTER_FRAMES frames are freed.
class SdlRenderer : public Renderer {
public:
    enum class TintMode { PreTinted, ColorMod };
    using Stats = SdlRenderStats;

    static constexpr std::uint64_t EVICT_AFTER_FRAMES = SdlTextureCache::EVICT_AFTER_FRAMES;
    static constexpr int MAX_EXACT_SIZE = SdlCallResolver::MAX_EXACT_SIZE;

    // A renderer for a window (see SdlRendererChoice); `software` forces SDL's software
    // renderer. Null (and an error in the log) on failure.
    static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window, bool software = false);
    // SDL's software renderer over an offscreen surface of this size; needs no video
    // subsystem, so it is what the headless mode draws with. Null on failure.
    static std::unique_ptr<SdlRenderer> Offscreen(int width, int height);

    // Draws with a renderer made elsewhere, which must outlive this object.
    explicit SdlRenderer(SDL_Renderer* renderer, std::unique_ptr<SdlFonts> fonts = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    int outputWidth() const override;
    int outputHeight() const override;
    void BeginFrame(const Color& clearColor) override;
    using Renderer::Draw;
    void Draw(const DrawCommand& command) override;
    void DrawFrame(const DrawList& list) override;
    // Resolves the commands as if drawn on the next frame and as if their sizes and colours
    // held still (exact bitmaps and tinted textures at once); the calls are dropped.
    void Prepare(const DrawList& list) override;
    void ExpectMotionFromPrepared() override { mMotionNext = true; }
    void ExpectSteadyFrame() override { mSteadyNext = true; }
    // Asked in a frame, before or after it draws: the frame after it is the one kept.
    void ReleaseUnused() override { mTextures->ReleaseUnusedAfter(mFrame + 2); }
    void EndFrame() override;
    bool ReadPixels(Bitmap& out) override;
    TextMeasurer& textMeasurer() override { return *mFonts; }

    bool SavePng(const std::string& path) override;

    SdlFonts& fonts() { return *mFonts; }
    SDL_Renderer* sdlRenderer() const { return mRenderer; }
    // The offscreen target surface; null for a window.
    SDL_Surface* surface() const { return mSurface; }
    bool software() const { return mSoftware; }
    // The window keeps its pixels between frames (a page's canvas with a preserved drawing
    // buffer): only what changed is drawn again, and an unchanged frame draws nothing.
    void setKeepsPixels(bool keeps) { mKeepsPixels = keeps || mSoftware; }
    // At most this many boxes are drawn again in a frame (nearby ones are joined): where each
    // draw call costs more than the pixels it covers, fewer and larger boxes are cheaper.
    void setMaxDamageBoxes(std::size_t boxes) { mDamage.setMaxBoxes(boxes); }
    // When only ambient calls changed (DrawCommand::ambient), a window that keeps its pixels
    // draws and shows such a frame only once `frames` frames have passed since the last one
    // it drew: at rest the drifting specks then cost a share of the frames. 1 (the default)
    // draws every frame.
    void setAmbientEvery(int frames) { mAmbientEvery = std::max(1, frames); }

    TintMode tintMode() const { return mTintMode; }
    // Chosen from the renderer at creation; changing it drops the textures.
    void SetTintMode(TintMode mode);
    // Exact-size sprite bitmaps from the first frame a size is drawn on instead of the
    // second (for single-frame captures; animations then rasterise every frame).
    void SetExactSizesAtOnce(bool atOnce) { mResolver->SetExactSizesAtOnce(atOnce); }
    // The next frame given whole is drawn in full, as if all of it had changed.
    void DamageWholeFrame() { mHavePrevious = false; }

    const Stats& stats() const { return mStats; }

private:
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface, bool ownsRenderer,
                std::unique_ptr<SdlFonts> fonts);

    void StartFrame();
    // Whether the two frames' calls differ only in ambient ones.
    static bool OnlyAmbientDiffers(const std::vector<SdlDrawCall>& before,
                                   const std::vector<SdlDrawCall>& now);

    SDL_Renderer* mRenderer;
    SDL_Surface* mSurface;
    bool mOwnsRenderer;
    std::unique_ptr<SdlFonts> mFonts;
    bool mSoftware = false;
    TintMode mTintMode = TintMode::PreTinted;
    std::uint64_t mFrame = 0;
    int mWidth = 0;  // of the current frame
    int mHeight = 0;
    Stats mStats;
    std::unique_ptr<SdlTextureCache> mTextures;
    std::unique_ptr<SdlCallResolver> mResolver;
    std::unique_ptr<SdlCallDrawer> mDrawer;

    bool mKeepsPixels = false;
    SDL_Window* mWindow = nullptr;  // the window drawn into, if any
    bool mShowOnlyDamage = false;   // the frame was drawn only in the damage
    bool mHeldBack = false;         // the frame's ambient changes wait for a later one
    int mAmbientEvery = 1;
    int mFramesSinceDrawn = 0;      // frames since one drew anything
    std::vector<SDL_Rect> mDamageRects;
    // The calls of this frame and of the frame before, with the clear colour and size
    // they were drawn at; kept and refilled, so a steady frame allocates nothing.
    std::vector<SdlDrawCall> mCalls;
    std::vector<SdlDrawCall> mPreviousCalls;
    std::vector<SdlDrawCall> mPreparedCalls;
    bool mSteadyNext = false;
    bool mMotionNext = false;  // the next Prepare's content is to move
    bool mHavePrevious = false;
    std::uint32_t mPreviousClear = 0;
    int mPreviousWidth = 0;
    int mPreviousHeight = 0;
    DamageSearch mDamage;
};

}  // namespace vorlix
