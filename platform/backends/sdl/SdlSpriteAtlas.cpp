#include "platform/backends/sdl/SdlSpriteAtlas.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

constexpr int RING = 1;  // texels of the edge copied on each side of a part
constexpr int SHELF_STEP = 8;

}  // namespace

SdlSpriteAtlas::SdlSpriteAtlas(SDL_Renderer* renderer) : mRenderer(renderer) {}

SdlSpriteAtlas::~SdlSpriteAtlas() {
    Drop();
}

void SdlSpriteAtlas::Drop() {
    if (mTexture != nullptr) {
        SDL_DestroyTexture(mTexture);
        mTexture = nullptr;
    }
    mShelves.clear();
    mFree.clear();
    mHeld = 0;
}

bool SdlSpriteAtlas::Place(int width, int height, int& x, int& y) {
    if (auto it = mFree.find({width, height}); it != mFree.end() && !it->second.empty()) {
        std::tie(x, y) = it->second.back();
        it->second.pop_back();
        return true;
    }
    const int w = width + 2 * RING;
    // Shelves come in heights of whole steps, each holding the parts of its step: sizes
    // that grow one by one fill a shelf rather than each starting one.
    const int h = (height + 2 * RING + SHELF_STEP - 1) / SHELF_STEP * SHELF_STEP;
    Shelf* best = nullptr;
    for (Shelf& shelf : mShelves) {
        if (shelf.height == h && shelf.used + w <= SIDE) {
            best = &shelf;
            break;
        }
    }
    if (best == nullptr) {
        const int top = mShelves.empty() ? 0 : mShelves.back().y + mShelves.back().height;
        if (top + h > SIDE) {
            return false;
        }
        mShelves.push_back({top, h, 0});
        best = &mShelves.back();
    }
    x = best->used + RING;
    y = best->y + RING;
    best->used += w;
    return true;
}

bool SdlSpriteAtlas::Add(const Bitmap& rgba, int& x, int& y) {
    const int width = rgba.width();
    const int height = rgba.height();
    if (width < 1 || height < 1 || width > MAX_PART || height > MAX_PART || rgba.channels() != 4) {
        return false;
    }
    if (mTexture == nullptr) {
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     SIDE, SIDE);
        if (mTexture == nullptr) {
            Log::Error(std::string("Renderer: cannot create the sprite atlas: ") + SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeLinear);
    }
    if (!Place(width, height, x, y)) {
        return false;
    }
    // The part with its ring in one upload, the ring a copy of the part's edge: a texture of
    // its own is sampled so past its edges (clamped), and a stretched draw blends those too.
    const int w = width + 2 * RING;
    const int h = height + 2 * RING;
    mUpload.resize(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        std::uint32_t* to = &mUpload[static_cast<std::size_t>(row) * w];
        for (int column = 0; column < w; ++column) {
            const std::uint8_t* p = rgba.At(std::clamp(column - RING, 0, width - 1),
                                            std::clamp(row - RING, 0, height - 1));
            to[column] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                         (std::uint32_t{p[1]} << 8) | p[2];
        }
    }
    const SDL_Rect area{x - RING, y - RING, w, h};
    if (SDL_UpdateTexture(mTexture, &area, mUpload.data(), w * 4) != 0) {
        Log::Error(std::string("Renderer: cannot fill a part of the sprite atlas: ") +
                   SDL_GetError());
        mFree[{width, height}].emplace_back(x, y);
        return false;
    }
    ++mHeld;
    return true;
}

void SdlSpriteAtlas::Remove(int x, int y, int width, int height) {
    if (--mHeld > 0) {
        mFree[{width, height}].emplace_back(x, y);
        return;
    }
    // None held: the shelves start again, to fit whatever sizes come next.
    mHeld = 0;
    mShelves.clear();
    mFree.clear();
}

}  // namespace vorlix
