#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Bitmap.h"
#include "platform/render/Sprite.h"
#include "platform/backends/sdl/SdlFonts.h"
#include "platform/backends/sdl/SdlRenderStats.h"
#include "platform/backends/sdl/SdlSpriteAtlas.h"
#include "platform/backends/sdl/SdlTexturePool.h"
#include "platform/backends/sdl/SpareNodes.h"

namespace vorlix {

// The SDL renderer's textures: sprites at a size in a tint (from bitmaps SpriteRasterizer
// draws, kept while any tint of them is in use), lines of text in a colour, and stretched and
// turned copies of readable sprite textures; on a GPU the specks' sizes share one atlas (white,
// modulated as they are drawn). Each is made once and kept until it has gone unused for
// EVICT_AFTER_FRAMES frames; a large one (a card, a panel, a button at the sizes a pulse gave
// it: a scene's own, gone with it), and a large bitmap, for LARGE_EVICT_AFTER_FRAMES.
class SdlTextureCache {
public:
    static constexpr std::uint64_t EVICT_AFTER_FRAMES = 600;
    static constexpr std::uint64_t LARGE_EVICT_AFTER_FRAMES = 120;
    // ...or sooner, once unused for this many, when another large one is to be made.
    static constexpr std::uint64_t LARGE_SOON_FRAMES = 30;
    static constexpr std::size_t LARGE_TEXTURE_BYTES = std::size_t{256} << 10;
    // Freeing this much at once hands the memory back to the system.
    static constexpr std::size_t TRIM_AFTER_BYTES = std::size_t{1} << 20;
    // Sprite bitmaps up to this many pixels are kept for textures of them in other tints.
    static constexpr std::size_t MAX_KEPT_BITMAP_PIXELS = 512 * 512;

    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
        std::uint32_t id = 0;   // never reused, so that a draw can be compared across frames
        bool readable = false;  // its pixels can be read in place (a streaming texture)
        // The pooled SDL texture's own size, which may be larger (its top-left part is
        // drawn); zero for a texture of its own.
        int pooledWidth = 0;
        int pooledHeight = 0;
        // Where its texels start in the SDL texture: a part of the sprite atlas (never
        // readable), else 0, 0.
        int x = 0;
        int y = 0;
    };

    // `readable`: sprite textures are made streaming, on the software renderer, where their
    // pixels can then be read for the renderer's own blending and for derived copies.
    SdlTextureCache(SDL_Renderer* renderer, SdlFonts& fonts, bool readable, SdlRenderStats& stats);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    // What is found or made from now on counts as used on this frame.
    void SetFrame(std::uint64_t frame);

    // A key for the sprite at a size, whatever its tint; its low 32 bits are clear.
    static std::uint64_t SizeKey(Sprite sprite, int width, int height) {
        return (std::uint64_t{static_cast<std::uint8_t>(sprite)} << 56) |
               (static_cast<std::uint64_t>(width) << 44) |
               (static_cast<std::uint64_t>(height) << 32);
    }
    const Texture* FindSprite(Sprite sprite, int width, int height, std::uint32_t rgb);
    // Whether the sprite's bitmap at this size is kept (a texture of it in another tint).
    bool HasBitmap(Sprite sprite, int width, int height) const;
    // Rasterises the bitmap if needed; null (and an error in the log) on failure.
    const Texture* MakeSprite(Sprite sprite, int width, int height, std::uint32_t rgb);

    static std::uint64_t LineKey(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* FindLine(FontId font, int size, std::uint32_t rgb, std::string_view line);
    const Texture* MakeLine(FontId font, int size, std::uint32_t rgb, std::string_view line);

    // The part `src` of a readable texture stretched to w x h as SDL's software renderer
    // stretches it for each blended scaled copy (into a surface it allocates every time);
    // none where it cannot be made. A stretch asked for the first time is made in a scratch
    // texture that a later frame fills again (a sprite scaled through an animation, each
    // frame at a new size, makes no texture per step); one asked for again (a pulse coming
    // round) is kept as a texture of its own, as is one made ahead (`keep`). What it points
    // to is good for this frame.
    const Texture* Scaled(const Texture& source, const SDL_Rect& src, int w, int h,
                          bool keep = false);
    // The sprite rasterised at w x h in the tint into a scratch texture, as Scaled's are (for
    // a large sprite in motion that is quick to rasterise); none where it cannot be made.
    const Texture* RasterizedScratch(Sprite sprite, int w, int h, std::uint32_t rgb);
    // Makes ahead (and touches, so that its pages are in) a scratch texture of at least
    // w x h, for the frames of an animation to come.
    void ReserveScratch(int w, int h);
    // The part `src` of a readable texture turned clockwise by `quarters` right angles.
    const Texture* Turned(const Texture& source, const SDL_Rect& src, int quarters);

    // Frees what has gone unused for EVICT_AFTER_FRAMES frames.
    void Evict();
    // Once `frame` has been drawn, what it did not use is freed (as the next frame starts) and
    // the memory handed back: a screen gone for good need not wait for its textures to age.
    void ReleaseUnusedAfter(std::uint64_t frame) { mReleaseAfter = frame; }
    // Frees the sprite textures and their bitmaps and copies; with `text`, the lines too.
    void Drop(bool text);

private:
    struct Mask {
        Bitmap bitmap;
        std::uint64_t lastUsed = 0;
        bool current = false;  // the bitmap holds this entry's sprite (a reused one another's)
    };
    struct TextTexture {
        Texture texture;
        std::string text;
        std::uint32_t fontAndSize = 0;
        std::uint32_t rgb = 0;
    };

    // Frees what has not been used for more than `frames` frames (`largeFrames` for a large
    // texture or bitmap); the texture bytes freed.
    std::size_t EvictOlderThan(std::uint64_t frames, std::uint64_t largeFrames);
    static void TrimHeap();
    // A row of RGBA bytes as ARGB words in the tint `rgb`.
    static void TintRow(const std::uint8_t* rgba, std::uint32_t* argb, int width, std::uint32_t rgb);
    static std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t size);
    // `surface` pointed at w x h pixels `pitch` bytes apart.
    static SDL_Surface* Wrap(SDL_Surface* surface, void* pixels, int w, int h, int pitch);
    template <typename Fill>
    const Texture* Derive(const Texture& source, const std::array<int, 7>& key, int w, int h,
                          int& madeCount, Fill&& fill);
    // Locks `source` and the area `to` of `target` for `fill(from, fromPitch, to, toPitch)`.
    template <typename Fill>
    bool FillFrom(const Texture& source, SDL_Texture* target, const SDL_Rect* to, Fill&& fill);
    // Whether the stretch was asked for on a recent frame; notes it if not.
    bool AskedBefore(const std::array<int, 7>& key);
    // The frame's next scratch texture, at least w x h; null where it cannot be made.
    Texture* Scratch(int w, int h);
    Texture* MakeStreaming(Texture& texture, int w, int h);
    void Release(Texture& texture);
    // A part of the atlas for the sprite; null where the atlas does not take it or has no room.
    const Texture* MakeAtlasPart(Sprite sprite, int width, int height, std::uint32_t rgb);
    // Lets the pool have the large sprite textures unused for more than `frames` frames.
    void ReleaseLargeUnusedFor(std::uint64_t frames);
    // Puts last the spare mask whose bitmap best holds `bytes`, for EntryIn to take.
    void ChooseSpareMask(std::size_t bytes);

    SDL_Renderer* mRenderer;
    SdlFonts& mFonts;
    bool mReadable;
    SdlRenderStats& mStats;
    std::uint64_t mFrame = 0;
    std::uint64_t mReleaseAfter = 0;  // none
    std::uint32_t mNextId = 1;
    using Sprites = std::unordered_map<std::uint64_t, Texture>;
    using Masks = std::unordered_map<std::uint64_t, Mask>;
    using DerivedMap = std::map<std::array<int, 7>, Texture>;
    Sprites mSprites;
    Masks mMasks;
    std::unordered_map<std::uint64_t, TextTexture> mLines;
    // Stretched and turned copies: the source texture's id, the source rectangle and the size
    // (or -1 and the quarter turns).
    DerivedMap mDerived;
    // Nodes of evicted entries, and their textures, for the next level's.
    SpareNodes<Sprites> mSpareSprites;
    SpareNodes<Masks> mSpareMasks;
    SpareNodes<DerivedMap> mSpareDerived;
    SdlTexturePool mPool;
    SdlSpriteAtlas mAtlas;
    Bitmap mAtlasBitmap;  // a part's pixels on their way there
    // Stretches asked for once, as hashes of their keys: the last ASKED_ONCE of them.
    static constexpr std::size_t ASKED_ONCE = 256;
    std::array<std::uint64_t, ASKED_ONCE> mAskedOnce{};
    std::size_t mAskedNext = 0;
    // Scratch textures, each taken once a frame in turn and refilled; `mScratchView[i]` is
    // the part the frame filled, under an id of its own so that a refill counts as a change.
    std::vector<Texture> mScratch;
    std::vector<Texture> mScratchView;
    std::size_t mScratchTaken = 0;
    std::vector<std::uint32_t> mUpload;
    std::vector<std::uint8_t> mRawRow;  // a rasterised row before its tint, to spot repeats
    std::string mLineScratch;
    // The surfaces a stretch reads from and writes into, over the textures' locked pixels.
    std::uint32_t mNoPixel = 0;
    SDL_Surface* mStretchFrom = nullptr;
    SDL_Surface* mStretchTo = nullptr;
};

}  // namespace vorlix
