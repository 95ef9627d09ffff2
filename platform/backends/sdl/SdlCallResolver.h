#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render/DrawCommand.h"
#include "platform/render/DrawHistory.h"
#include "platform/backends/sdl/SdlDrawCall.h"
#include "platform/backends/sdl/SdlFonts.h"
#include "platform/backends/sdl/SdlRenderStats.h"
#include "platform/backends/sdl/SdlTextureCache.h"

namespace vorlix {

// Turns draw commands into the SDL calls that draw them, choosing each sprite's texture (its
// size and tint) and making the textures on the way; see SdlRenderer for the ways it picks.
class SdlCallResolver {
public:
    // Larger sprites are scaled up from the biggest bucket (cache keys hold 12 bits a side).
    static constexpr int MAX_EXACT_SIZE = 4095;

    SdlCallResolver(SdlTextureCache& textures, SdlFonts& fonts, bool software,
                    SdlRenderStats& stats);

    // Every tint modulated from white textures (a GPU), or pre-tinted textures for colours
    // that hold still (the software renderer).
    void SetModulateAll(bool all) { mModulateAll = all; }
    void SetExactSizesAtOnce(bool atOnce) { mExactAtOnce = atOnce; }
    // While on, what is resolved is taken as holding still (see SdlRenderer::Prepare); with
    // `motion`, as about to move from there (SdlRenderer::ExpectMotionFromPrepared).
    void SetPreparing(bool preparing, bool motion = false) {
        mPreparing = preparing;
        mPreparingMotion = preparing && motion;
    }
    // For the frame to come, in an output of this size.
    void StartFrame(std::uint64_t frame, float width, float height);
    // Appends the calls `command` makes to `calls`.
    void Resolve(const DrawCommand& command, std::vector<SdlDrawCall>& calls);

private:
    using Texture = SdlTextureCache::Texture;
    // How a draw gets its colour: from a texture made in `rgb`, or (colorMod) from a white
    // one modulated at draw time. `unsteady`: a colour not seen on the frame before, which
    // is modulated rather than given new textures.
    struct Tint {
        std::uint32_t rgb = 0xFFFFFFu;
        bool colorMod = false;
        bool unsteady = false;
    };

    void ResolveRectangle(const DrawCommand& command);
    void ResolveSprite(const DrawCommand& command);
    // A sprite at its texture's size: copied 1:1, or turned.
    void ResolveWholeSprite(const DrawCommand& command, const Texture& texture, bool colorMod,
                            const SDL_Rect& src, bool rotated);
    void ResolveText(const DrawCommand& command);
    // One run of a line: its own face, shaped in its script and direction.
    void ResolveTextRun(const DrawCommand& command, std::string_view part, FontId font, int size,
                        const Tint& tint, float left, float top);
    // A scaled copy of a readable texture as a stretched texture blended 1:1; false where
    // SDL is to scale it itself (partly off screen, say).
    bool AddStretched(const Texture& texture, const Color& color, bool colorMod,
                      const SDL_Rect& src, const SDL_FRect& dst);
    void AddCopy(const Texture& texture, const Color& color, bool colorMod, const SDL_Rect& src,
                 const SDL_FRect& dst, bool whole, float angle, SDL_FPoint center);
    Tint ChooseTint(const Color& color, std::uint64_t historyKey);
    // The texture of the sprite at this size in the tint (made if missing), or for an
    // unsteady tint the white one, which sets colorMod.
    const Texture* SpriteTexture(Sprite sprite, int width, int height, const Tint& tint,
                                 bool& colorMod);

    SdlTextureCache& mTextures;
    SdlFonts& mFonts;
    bool mSoftware;
    SdlRenderStats& mStats;
    bool mModulateAll = false;
    bool mExactAtOnce = false;
    bool mPreparing = false;
    bool mPreparingMotion = false;
    bool mWarnedNonFinite = false;
    std::uint64_t mFrame = 0;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    DrawHistory mHistory;  // sizes and tints drawn on recent frames
    std::vector<SdlDrawCall>* mCalls = nullptr;
};

}  // namespace vorlix
