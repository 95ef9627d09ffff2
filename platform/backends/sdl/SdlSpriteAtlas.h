#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/render/Bitmap.h"
#include "platform/render/Sprite.h"

namespace vorlix {

// Small sprites of the kinds drawn many at a time in many sizes (the backdrop's specks) share
// one texture, each size in a part of its own: SDL joins a run of draws from one texture into
// one GL draw, where a texture per size costs a draw (and a bind) per speck. Each part is
// ringed by a copy of its edge texels, so that a draw samples past its edges what a texture
// of its own gives there, and nothing of its neighbours.
//
// Parts are placed on shelves; a part let go of is kept for the next of its size, and once
// none is held the shelves start again. A sprite that finds no room is left to a texture of
// its own.
class SdlSpriteAtlas {
public:
    static constexpr int SIDE = 512;
    // Larger sprites are few and take textures of their own.
    static constexpr int MAX_PART = 96;

    static bool Holds(Sprite sprite) { return sprite == Sprite::Particle; }

    explicit SdlSpriteAtlas(SDL_Renderer* renderer);
    ~SdlSpriteAtlas();
    SdlSpriteAtlas(const SdlSpriteAtlas&) = delete;
    SdlSpriteAtlas& operator=(const SdlSpriteAtlas&) = delete;

    // A part filled with the RGBA bitmap's pixels: its top-left texel in `x`, `y`. False where
    // it is too large, no room is left or the texture cannot be made.
    bool Add(const Bitmap& rgba, int& x, int& y);
    // The part at `x`, `y` is free for another sprite of its size.
    void Remove(int x, int y, int width, int height);
    // The texture (null until the first part); its bytes.
    SDL_Texture* texture() const { return mTexture; }
    std::size_t bytes() const { return mTexture ? std::size_t{SIDE} * SIDE * 4 : 0; }
    // Frees the texture; every part is forgotten.
    void Drop();

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int used = 0;  // width taken from the left
    };
    bool Place(int width, int height, int& x, int& y);

    SDL_Renderer* mRenderer;
    SDL_Texture* mTexture = nullptr;
    std::vector<Shelf> mShelves;
    // Free parts by their sprite's size: their top-left texels.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> mFree;
    int mHeld = 0;
    std::vector<std::uint32_t> mUpload;  // a part and its ring
};

}  // namespace vorlix
