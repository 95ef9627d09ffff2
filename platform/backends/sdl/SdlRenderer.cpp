#include "platform/backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <utility>

#include "platform/base/Log.h"
#include "platform/backends/sdl/SdlPng.h"
#include "platform/backends/sdl/SdlRendererChoice.h"

namespace vorlix {
namespace {

constexpr std::uint64_t EVICT_EVERY_FRAMES = 60;
constexpr std::uint64_t FULL_PRESENT_EVERY_FRAMES = 30;

SDL_Rect ToSdl(const PixelBox& box) {
    return {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
}

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window, bool software) {
    SDL_Renderer* renderer = SdlRendererChoice::ForWindow(window, software);
    if (!renderer) {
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
      mFonts(fonts ? std::move(fonts) : std::make_unique<SdlFonts>()),
      mSoftware(SdlRendererChoice::IsSoftware(renderer)) {
    mTintMode = mSoftware ? TintMode::PreTinted : TintMode::ColorMod;
    // On the software renderer sprite textures are readable (for ModulatedBlend and the
    // stretched and turned copies), and the offscreen surface and a window's surface keep
    // their pixels between frames.
    mTextures = std::make_unique<SdlTextureCache>(mRenderer, *mFonts, mSoftware, mStats);
    mResolver = std::make_unique<SdlCallResolver>(*mTextures, *mFonts, mSoftware, mStats);
    mResolver->SetModulateAll(mTintMode == TintMode::ColorMod);
    mDrawer = std::make_unique<SdlCallDrawer>(mRenderer, mStats);
    mKeepsPixels = mSoftware;
    mWindow = mSurface == nullptr ? SDL_RenderGetWindow(mRenderer) : nullptr;
    // Room for a busy board's frame, so that a larger one than any before does not grow the
    // lists in the middle of play.
    constexpr std::size_t CALLS = 1024;
    mCalls.reserve(CALLS);
    mPreviousCalls.reserve(CALLS);
    mPreparedCalls.reserve(CALLS);
    mDamageRects.reserve(DamageSearch::MAX_BOXES);
}

SdlRenderer::~SdlRenderer() {
    // The textures go before the renderer that made them.
    mDrawer.reset();
    mResolver.reset();
    mTextures.reset();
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
        mTextures->Drop(true);
        mTintMode = mode;
        mResolver->SetModulateAll(mode == TintMode::ColorMod);
        mHavePrevious = false;
    }
}

void SdlRenderer::StartFrame() {
    ++mFrame;
    mTextures->SetFrame(mFrame);
    SDL_GetRendererOutputSize(mRenderer, &mWidth, &mHeight);
    mResolver->StartFrame(mFrame, static_cast<float>(mWidth), static_cast<float>(mHeight));
    // Modulated copies are blended straight into the pixels of a software renderer's surface.
    SDL_Surface* target = !mSoftware ? nullptr
                          : mSurface != nullptr ? mSurface
                          : mWindow != nullptr  ? SDL_GetWindowSurface(mWindow)
                                                : nullptr;
    mDrawer->SetOutput(mWidth, target);
}

void SdlRenderer::BeginFrame(const Color& clearColor) {
    StartFrame();
    mHavePrevious = false;  // drawn call by call: nothing to compare the next frame with
    const Color c = clearColor.Clamped();
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b),
                           255);
    SDL_RenderClear(mRenderer);
    ++mStats.fullFrames;
}

void SdlRenderer::Draw(const DrawCommand& command) {
    mCalls.clear();
    mResolver->Resolve(command, mCalls);
    for (const SdlDrawCall& call : mCalls) {
        mDrawer->Draw(call, {0, 0, mWidth, mHeight});
    }
}

void SdlRenderer::DrawFrame(const DrawList& list) {
    // A GL window's back buffer is lost at every present; keeping its frame in a texture
    // and copying that to the screen cost more under X (Mesa's software GL) than the
    // redraw it saved, so such a window draws every frame in full.
    if (!mKeepsPixels) {
        BeginFrame(list.clearColor());
        mResolver->SetPreparing(std::exchange(mSteadyNext, false));
        for (const DrawCommand& command : list.commands()) {
            Draw(command);
        }
        mResolver->SetPreparing(false);
        return;
    }
    StartFrame();
    const int width = mWidth;
    const int height = mHeight;
    mCalls.clear();
    mResolver->SetPreparing(std::exchange(mSteadyNext, false));
    for (const DrawCommand& command : list.commands()) {
        mResolver->Resolve(command, mCalls);
    }
    mResolver->SetPreparing(false);
    const Color c = list.clearColor().Clamped();
    const std::uint8_t cr = Color::ToByte(c.r);
    const std::uint8_t cg = Color::ToByte(c.g);
    const std::uint8_t cb = Color::ToByte(c.b);
    const std::uint32_t clear = (std::uint32_t{cr} << 16) | (std::uint32_t{cg} << 8) | cb;
    const bool comparable = mHavePrevious && clear == mPreviousClear && width == mPreviousWidth &&
                            height == mPreviousHeight;
    SDL_SetRenderDrawColor(mRenderer, cr, cg, cb, 255);
    const PixelBox all{0, 0, width, height};
    mHeldBack = comparable && mFramesSinceDrawn + 1 < mAmbientEvery &&
                OnlyAmbientDiffers(mPreviousCalls, mCalls) && mPreviousCalls != mCalls;
    if (mHeldBack) {
        // The last frame drawn stays on the screen and stays what the next one is compared
        // with, so the specks' moves meanwhile are drawn together then.
        ++mFramesSinceDrawn;
        return;
    }
    if (!comparable || !mDamage.Find(mPreviousCalls, mCalls, width, height)) {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        SDL_RenderClear(mRenderer);
        for (const SdlDrawCall& call : mCalls) {
            mDrawer->Draw(call, all);
        }
        ++mStats.fullFrames;
        mFramesSinceDrawn = 0;
    } else {
        mFramesSinceDrawn =
            mDamage.boxes().empty() ? std::min(mFramesSinceDrawn + 1, mAmbientEvery) : 0;
        // The clear colour as one fill of every box (SDL's clear ignores the clip rectangle);
        // the boxes never overlap, and on a GPU each draw call costs more than its pixels.
        mDamageRects.clear();
        for (const PixelBox& box : mDamage.boxes()) {
            mDamageRects.push_back(ToSdl(box));
        }
        mDrawer->FillOpaque(mDamageRects, cr, cg, cb);
        // Call by call, each cut to every box it reaches, with no clip rectangle: the boxes
        // are apart, so the order among them is free, and SDL joins a run of draws from one
        // texture into one GL draw call, where a clip rectangle per box would part them.
        for (const SdlDrawCall& call : mCalls) {
            for (const PixelBox& box : mDamage.boxes()) {
                if (call.bounds.Overlaps(box)) {
                    mDrawer->Draw(call, box);
                    if (call.ClipSensitive()) {
                        break;  // wholly inside this box (DamageSearch grew it so)
                    }
                }
            }
        }
        for (const PixelBox& box : mDamage.boxes()) {
            mStats.redrawnPixels += box.Area();
        }
        ++mStats.partialFrames;
        mShowOnlyDamage = true;
    }
    std::swap(mCalls, mPreviousCalls);
    mHavePrevious = true;
    mPreviousClear = clear;
    mPreviousWidth = width;
    mPreviousHeight = height;
}

void SdlRenderer::Prepare(const DrawList& list) {
    SDL_GetRendererOutputSize(mRenderer, &mWidth, &mHeight);
    mResolver->StartFrame(mFrame, static_cast<float>(mWidth), static_cast<float>(mHeight));
    mPreparedCalls.clear();
    mResolver->SetPreparing(true, std::exchange(mMotionNext, false));
    for (const DrawCommand& command : list.commands()) {
        mResolver->Resolve(command, mPreparedCalls);
    }
    mResolver->SetPreparing(false);
}

bool SdlRenderer::OnlyAmbientDiffers(const std::vector<SdlDrawCall>& before,
                                     const std::vector<SdlDrawCall>& now) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < before.size() && before[i].ambient) {
            ++i;
        }
        while (j < now.size() && now[j].ambient) {
            ++j;
        }
        if (i == before.size() || j == now.size()) {
            return i == before.size() && j == now.size();
        }
        if (!(before[i] == now[j])) {
            return false;
        }
        ++i;
        ++j;
    }
}

void SdlRenderer::EndFrame() {
    const bool evict = mFrame % EVICT_EVERY_FRAMES == 0;
    if (mHeldBack) {
        // Nothing was drawn: nothing to show.
        mHeldBack = false;
        if (evict) {
            mTextures->Evict();
        }
        return;
    }
    if (mWindow != nullptr && mShowOnlyDamage && !mSoftware) {
        // A GL window that keeps its pixels (a page's canvas) shows whatever was drawn into
        // it; a frame that drew nothing is not presented at all.
        mShowOnlyDamage = false;
        if (!mDamage.boxes().empty()) {
            SDL_RenderPresent(mRenderer);
        }
        if (evict) {
            mTextures->Evict();
        }
        return;
    }
    if (mWindow != nullptr && mShowOnlyDamage && mFrame % FULL_PRESENT_EVERY_FRAMES != 0) {
        // Only the boxes drawn again reach the screen; now and then the whole frame does,
        // so that a part of the window the system lost comes back soon.
        SDL_RenderFlush(mRenderer);
        mDamageRects.clear();
        for (const PixelBox& box : mDamage.boxes()) {
            mDamageRects.push_back(ToSdl(box));
        }
        if (mDamageRects.empty() ||
            SDL_UpdateWindowSurfaceRects(mWindow, mDamageRects.data(),
                                         static_cast<int>(mDamageRects.size())) == 0) {
            mShowOnlyDamage = false;
            if (evict) {
                mTextures->Evict();
            }
            return;
        }
    }
    mShowOnlyDamage = false;
    SDL_RenderPresent(mRenderer);
    if (evict) {
        mTextures->Evict();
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

}  // namespace vorlix
