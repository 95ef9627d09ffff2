/*
 * Lends out streaming ARGB textures and takes them back for reuse. Take removes its pick from the
 * idle list, so the caller owns the texture until it passes it to Give with the size Take
 * reported, not the size it asked for. Eviction and clearing touch idle textures alone. The list
 * has no order, which lets entries be removed by moving the last one into the gap.
 */
#include "platform/backends/sdl/SdlTexturePool.h"

#include <algorithm>

namespace vorlix {
namespace {

// New textures are made a step larger, on a grid of 16 pixels, so that the slightly larger
// sprites of a neighbouring board size find them.
int Rounded(int size) {
    // An eighth is added, then the sum is rounded up to the grid: 100 gives 127 / 16 = 7 steps, so
    // 112.
    return (size + size / 8 + 15) / 16 * 16;
}

std::size_t Bytes(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}

}  // namespace

SdlTexturePool::SdlTexturePool(SDL_Renderer* renderer) : mRenderer(renderer) {
    // Give stops at MAX_IDLE entries, so the list does not reallocate later.
    mIdle.reserve(MAX_IDLE);
}

SdlTexturePool::~SdlTexturePool() {
    Clear();
}

bool SdlTexturePool::Large(int w, int h) {
    // Four bytes a pixel make 256 x 256 the point where a texture counts as large.
    return Bytes(w, h) >= MAX_TEXTURE_BYTES;
}

SdlTexturePool::Taken SdlTexturePool::Take(int w, int h) {
    const std::size_t wanted = Bytes(w, h);
    auto best = mIdle.end();
    for (auto it = mIdle.begin(); it != mIdle.end(); ++it) {
        const std::size_t bytes = Bytes(it->width, it->height);
        // The tightest fit wins. For 100 x 60, 24000 bytes, an idle texture may have up to 48000,
        // so one of 112 x 80 (35840) qualifies.
        if (it->width >= w && it->height >= h && bytes <= wanted * MAX_WASTE &&
            (best == mIdle.end() || bytes < Bytes(best->width, best->height))) {
            best = it;
        }
    }
    if (best != mIdle.end()) {
        const Taken taken{best->texture, best->width, best->height, true};
        *best = mIdle.back();
        mIdle.pop_back();
        return taken;
    }
    int width = Rounded(w);
    int height = Rounded(h);
    if (Large(width, height)) {
        // The sides are tracked separately, so the largest may be a size nobody asked for: 600 x
        // 300 and then 300 x 500 give 600 x 500, just within twice the second's bytes. A 300 x 300
        // after that is made at its exact size.
        mLargestWidth = std::max(mLargestWidth, w);
        mLargestHeight = std::max(mLargestHeight, h);
        const bool fits = Bytes(mLargestWidth, mLargestHeight) <= wanted * MAX_WASTE;
        width = fits ? mLargestWidth : w;
        height = fits ? mLargestHeight : h;
    }
    SDL_Texture* texture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    return {texture, texture != nullptr ? width : 0, texture != nullptr ? height : 0};
}

// Takes ownership in every case: the texture is either kept or destroyed here.
void SdlTexturePool::Give(SDL_Texture* texture, int width, int height, std::uint64_t frame) {
    if (texture == nullptr) {
        return;
    }
    if (Large(width, height)) {
        // The largest are kept: a smaller one fits in them, not they in it.
        auto smallest = mIdle.end();
        std::size_t large = 0;
        for (auto it = mIdle.begin(); it != mIdle.end(); ++it) {
            if (Large(it->width, it->height)) {
                ++large;
                if (smallest == mIdle.end() ||
                    Bytes(it->width, it->height) < Bytes(smallest->width, smallest->height)) {
                    smallest = it;
                }
            }
        }
        if (large >= MAX_LARGE_IDLE) {
            // On a tie the one already held stays. A larger newcomer takes its slot, so the list
            // does not grow and the MAX_IDLE check is not needed.
            if (Bytes(smallest->width, smallest->height) >= Bytes(width, height)) {
                SDL_DestroyTexture(texture);
                return;
            }
            SDL_DestroyTexture(smallest->texture);
            *smallest = {texture, width, height, frame};
            return;
        }
    }
    if (mIdle.size() == MAX_IDLE) {
        SDL_DestroyTexture(texture);
        return;
    }
    mIdle.push_back({texture, width, height, frame});
}

void SdlTexturePool::Evict(std::uint64_t frame) {
    std::erase_if(mIdle, [&](const Idle& idle) {
        // Idle since frame 100, a texture survives frame 700 and goes at 701. The subtraction is
        // unsigned, so `frame` must not be earlier than `since`.
        if (frame - idle.since <= IDLE_FRAMES) {
            return false;
        }
        SDL_DestroyTexture(idle.texture);
        return true;
    });
}

// The destructor ends here too, so the pool must go before its renderer, whose destruction frees
// the textures itself.
void SdlTexturePool::Clear() {
    for (const Idle& idle : mIdle) {
        SDL_DestroyTexture(idle.texture);
    }
    mIdle.clear();
    mLargestWidth = 0;
    mLargestHeight = 0;
}

std::size_t SdlTexturePool::idleBytes() const {
    std::size_t bytes = 0;
    for (const Idle& idle : mIdle) {
        bytes += Bytes(idle.width, idle.height);
    }
    return bytes;
}

}  // namespace vorlix
