// The cache's stretched and turned copies of readable sprite textures, and the streaming
// textures they are made in.
#include "platform/backends/sdl/SdlTextureCache.h"

#include <algorithm>
#include <cstring>

#include "platform/render/SpriteRasterizer.h"

namespace vorlix {

// Repoints a surface that already exists instead of allocating one, and returns it so the call can
// sit inside the stretch's arguments. The pixels belong to the texture lock, so what the surface
// points at is good only until that texture is unlocked.
SDL_Surface* SdlTextureCache::Wrap(SDL_Surface* surface, void* pixels, int w, int h, int pitch) {
    // A surface over pixels it does not own; the stretch reads only these fields of it.
    surface->pixels = pixels;
    surface->w = w;
    surface->h = h;
    surface->pitch = pitch;
    // A null rectangle resets the clip to the whole surface, which SDL works out from w and h, so
    // this comes after they are set.
    SDL_SetClipRect(surface, nullptr);
    return surface;
}

template <typename Fill>
bool SdlTextureCache::FillFrom(const Texture& source, SDL_Texture* target, const SDL_Rect* to,
                               Fill&& fill) {
    // The source is locked whole, so `fill` gets its origin and must apply any source rectangle
    // itself. The target is locked at `to`, so there row 0, column 0 is that area's own corner; a
    // null `to` is the whole texture.
    void* from = nullptr;
    void* pixels = nullptr;
    int fromPitch = 0;
    int toPitch = 0;
    bool filled = false;
    // Draws SDL has batched may still use the target's old pixels, so they are carried out before
    // new ones are written.
    SDL_RenderFlush(mRenderer);
    if (SDL_LockTexture(source.texture, nullptr, &from, &fromPitch) == 0) {
        // If this lock fails, `filled` stays false and the source is still unlocked below.
        if (SDL_LockTexture(target, to, &pixels, &toPitch) == 0) {
            filled = fill(from, fromPitch, pixels, toPitch);
            SDL_UnlockTexture(target);
        }
        SDL_UnlockTexture(source.texture);
    }
    return filled;
}

SdlTextureCache::Texture* SdlTextureCache::MakeStreaming(Texture& texture, int w, int h) {
    const SdlTexturePool::Taken taken = mPool.Take(w, h);
    mStats.reusedTextures += taken.reused ? 1 : 0;
    texture.texture = taken.texture;
    if (!texture.texture) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
    // The whole pooled texture is counted, not just the part in use: 100 x 60 may come back as 112
    // x 80, which adds 35840 bytes, while width and height below stay 100 and 60.
    mStats.textureBytes += static_cast<std::size_t>(taken.width) * taken.height * 4;
    texture.pooledWidth = taken.width;
    texture.pooledHeight = taken.height;
    texture.width = w;
    texture.height = h;
    texture.lastUsed = mFrame;
    // Keys of derived copies start with the source's id, so a fresh one keeps copies of an earlier
    // texture from being found for this one.
    texture.id = mNextId++;
    texture.readable = true;
    return &texture;
}

// A texture made from `source` by `fill(from, fromPitch, to, toPitch)`, kept under `key`;
// `madeCount` counts the ones made.
template <typename Fill>
const SdlTextureCache::Texture* SdlTextureCache::Derive(const Texture& source,
                                                        const std::array<int, 7>& key, int w,
                                                        int h, int& madeCount, Fill&& fill) {
    // A hit skips the fill and marks the copy as used on this frame, which puts off its eviction.
    if (auto it = mDerived.find(key); it != mDerived.end()) {
        it->second.lastUsed = mFrame;
        return &it->second;
    }
    // Built outside the map, so a failed lock or fill leaves no half-made entry under the key.
    Texture made;
    if (!MakeStreaming(made, w, h)) {
        return nullptr;
    }
    if (!FillFrom(source, made.texture, nullptr, fill)) {
        Release(made);
        return nullptr;
    }
    ++madeCount;
    // Entries of a std::map do not move when others are added, so the pointer holds until this
    // entry itself is taken out.
    return &(EntryIn(mDerived, mSpareDerived, key) = made);
}

// Remembers hashes in a ring of 256: a stretch is forgotten once 256 other new ones have been
// noted after it. No frame is checked, so a second request within the same frame counts too. Two
// keys with one hash would merely get a copy kept a request early.
bool SdlTextureCache::AskedBefore(const std::array<int, 7>& key) {
    // Zero marks an empty slot.
    const std::uint64_t hash = Fnv(0xCBF29CE484222325ull, key.data(), sizeof key) | 1;
    if (std::find(mAskedOnce.begin(), mAskedOnce.end(), hash) != mAskedOnce.end()) {
        return true;
    }
    mAskedOnce[mAskedNext] = hash;
    mAskedNext = (mAskedNext + 1) % ASKED_ONCE;
    return false;
}

// Slots below mScratchTaken were handed out on this frame and may still be drawn from, so the
// search and the growing below touch just the current slot and later ones. When no texture can be
// made the count does not advance, and the next call tries the same slot.
SdlTextureCache::Texture* SdlTextureCache::Scratch(int w, int h) {
    if (mScratchTaken == mScratch.size()) {
        mScratch.emplace_back();
        mScratchView.emplace_back();
    }
    if (mScratch[mScratchTaken].width < w || mScratch[mScratchTaken].height < h) {
        // One not taken yet that fits (made ahead, say) is taken instead of growing this one.
        for (std::size_t i = mScratchTaken + 1; i < mScratch.size(); ++i) {
            if (mScratch[i].width >= w && mScratch[i].height >= h) {
                // The views need no swap, as a slot's view is written afresh when the slot is
                // taken.
                std::swap(mScratch[i], mScratch[mScratchTaken]);
                break;
            }
        }
    }
    Texture& scratch = mScratch[mScratchTaken];
    // Each side grows on its own: a 200 x 50 scratch asked for 100 x 80 becomes 200 x 80.
    if (scratch.width < w || scratch.height < h) {
        // Grown to the largest asked of it, so that an animation makes it once.
        const int width = std::max(w, scratch.width);
        const int height = std::max(h, scratch.height);
        Release(scratch);
        if (!MakeStreaming(scratch, width, height)) {
            return nullptr;
        }
    }
    scratch.lastUsed = mFrame;
    Texture& view = mScratchView[mScratchTaken++];
    // The view borrows the scratch's texture and carries the size asked for, so a draw takes the
    // top-left w x h and not what an earlier, larger fill left around it.
    view = {scratch.texture, w, h, mFrame, mNextId++, true};
    return &view;
}

void SdlTextureCache::ReserveScratch(int w, int h) {
    if (!mReadable || w <= 0 || h <= 0) {
        return;
    }
    // One that fits is enough, wherever it stands in the list, since Scratch looks ahead for a
    // fit; refreshing lastUsed keeps it from ageing before the animation starts.
    for (Texture& scratch : mScratch) {
        if (scratch.width >= w && scratch.height >= h) {
            scratch.lastUsed = mFrame;
            return;
        }
    }
    mScratch.emplace_back();
    mScratchView.emplace_back();
    Texture& scratch = mScratch.back();
    void* pixels = nullptr;
    int pitch = 0;
    // The lock is tried only if the texture was made. On failure both vectors drop their new last
    // element, because Scratch uses one index for the two.
    if (!MakeStreaming(scratch, w, h) ||
        SDL_LockTexture(scratch.texture, nullptr, &pixels, &pitch) != 0) {
        Release(scratch);
        mScratch.pop_back();
        mScratchView.pop_back();
        return;
    }
    // The lock covers the whole pooled texture, so the clearing runs over its full height and
    // pitch, beyond w x h.
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * scratch.pooledHeight);
    SDL_UnlockTexture(scratch.texture);
}

const SdlTextureCache::Texture* SdlTextureCache::RasterizedScratch(Sprite sprite, int w, int h,
                                                                   std::uint32_t rgb) {
    if (!mReadable) {
        return nullptr;
    }
    Texture* scratch = Scratch(w, h);
    const SDL_Rect area{0, 0, w, h};
    void* pixels = nullptr;
    int pitch = 0;
    if (scratch == nullptr || SDL_LockTexture(scratch->texture, &area, &pixels, &pitch) != 0) {
        return nullptr;
    }
    // Drawn straight into the locked pixels; RGBA bytes and ARGB words both take four bytes a
    // pixel, so the rows can be converted where they lie.
    SpriteRasterizer::Rasterize(sprite, w, h, static_cast<std::uint8_t*>(pixels), pitch);
    // RGBA bytes to tinted ARGB words in place; a row rasterised as the one before it (the
    // most of a tile's) is a copy of that one's words.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    mRawRow.resize(rowBytes);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        // The comparison is with the saved raw row, as the row above is already tinted in the
        // texture. After a repeat the saved row is still right, so a long run of equal rows is
        // tinted once. Row 0 is left out because mRawRow may hold bytes from an earlier call.
        if (y > 0 && std::memcmp(row, mRawRow.data(), rowBytes) == 0) {
            std::memcpy(row, row - pitch, rowBytes);
            continue;
        }
        std::memcpy(mRawRow.data(), row, rowBytes);
        TintRow(mRawRow.data(), reinterpret_cast<std::uint32_t*>(row), w, rgb);
    }
    SDL_UnlockTexture(scratch->texture);
    ++mStats.spritesRasterized;
    return scratch;
}

const SdlTextureCache::Texture* SdlTextureCache::Scaled(const Texture& source, const SDL_Rect& src,
                                                        int w, int h, bool keep) {
    // The target is wrapped at w x h and not at its pooled size, so the null destination rectangle
    // fills exactly the part asked for. `src` has to lie inside the source's width and height.
    const auto stretch = [&](void* from, int fromPitch, void* to, int toPitch) {
        return mStretchFrom != nullptr && mStretchTo != nullptr &&
               SDL_SoftStretchLinear(Wrap(mStretchFrom, from, source.width, source.height,
                                          fromPitch),
                                     &src, Wrap(mStretchTo, to, w, h, toPitch), nullptr) == 0;
    };
    const std::array<int, 7> key{static_cast<int>(source.id), src.x, src.y, src.w, src.h, w, h};
    // The order matters: a request is noted in the ring only if it is neither to be kept nor
    // already in the map. A sprite stretched to 110 x 110 goes to a scratch the first time, is
    // made and stored the second, and is found in the map from then on.
    if (keep || mDerived.contains(key) || AskedBefore(key)) {
        return Derive(source, key, w, h, mStats.stretchedTextures, stretch);
    }
    Texture* scratch = Scratch(w, h);
    const SDL_Rect area{0, 0, w, h};
    if (!scratch || !FillFrom(source, scratch->texture, &area, stretch)) {
        return nullptr;
    }
    ++mStats.scratchStretches;
    return scratch;
}

const SdlTextureCache::Texture* SdlTextureCache::Turned(const Texture& source, const SDL_Rect& src,
                                                        int quarters) {
    // Kept with the stretched textures, told apart by a negative width.
    const std::array<int, 7> key{
        static_cast<int>(source.id), src.x, src.y, src.w, src.h, -1, quarters};
    // An odd number of quarter turns swaps the sides: 3 x 2 becomes 2 x 3. `quarters` is expected
    // to be 0 to 3, as the last case below takes whatever is not 0, 1 or 2.
    const int w = quarters % 2 == 1 ? src.h : src.w;
    const int h = quarters % 2 == 1 ? src.w : src.h;
    return Derive(source, key, w, h, mStats.turnedTextures,
                  [&](void* from, int fromPitch, void* to, int toPitch) {
                      // Reads a pixel relative to `src`. The pitch is in bytes, so the row is
                      // found through a byte pointer before the cast to words.
                      const auto in = [&](int x, int y) {
                          return reinterpret_cast<const std::uint32_t*>(
                              static_cast<const std::uint8_t*>(from) +
                              static_cast<std::ptrdiff_t>(src.y + y) * fromPitch)[src.x + x];
                      };
                      for (int y = 0; y < h; ++y) {
                          auto* row = reinterpret_cast<std::uint32_t*>(
                              static_cast<std::uint8_t*>(to) +
                              static_cast<std::ptrdiff_t>(y) * toPitch);
                          // With a 3 x 2 source and one quarter turn, the target's (0, 0) reads
                          // (0, 1), the bottom left, and its (1, 0) reads (0, 0), so the top-left
                          // pixel ends at the top right.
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

}  // namespace vorlix
