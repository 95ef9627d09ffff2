#include "platform/backends/sdl/SdlTextureCache.h"

#include <algorithm>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/base/Log.h"
#include "platform/render/SpriteRasterizer.h"

namespace vorlix {
namespace {

constexpr std::uint32_t WHITE_RGB = 0xFFFFFFu;

std::uint64_t SpriteKey(Sprite sprite, int width, int height, std::uint32_t rgb) {
    return SdlTextureCache::SizeKey(sprite, width, height) | rgb;
}

std::uint32_t FontAndSize(FontId font, int size) {
    return (std::uint32_t{font} << 16) | static_cast<std::uint32_t>(size & 0xFFFF);
}

}  // namespace

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer, SdlFonts& fonts, bool readable,
                                 SdlRenderStats& stats)
    : mRenderer(renderer),
      mFonts(fonts),
      mReadable(readable),
      mStats(stats),
      mPool(renderer),
      mAtlas(renderer) {
    // Every stretch wraps the textures' pixels in surfaces: kept and pointed at them each
    // time, as making two surfaces allocates six times.
    mStretchFrom = SDL_CreateRGBSurfaceWithFormatFrom(&mNoPixel, 1, 1, 32, 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
    mStretchTo = SDL_CreateRGBSurfaceWithFormatFrom(&mNoPixel, 1, 1, 32, 4,
                                                    SDL_PIXELFORMAT_ARGB8888);
    // Room for every texture a few levels keep, so that the maps do not grow mid-change, and
    // spare nodes for the sizes that come before the first ones are let go of.
    constexpr std::size_t ENTRIES = 512;
    constexpr std::uint64_t SPARE = 256;
    mSprites.reserve(ENTRIES);
    mMasks.reserve(ENTRIES);
    mSpareSprites.reserve(ENTRIES);
    mSpareMasks.reserve(ENTRIES);
    mSpareDerived.reserve(ENTRIES);
    for (std::uint64_t key = 0; key < SPARE; ++key) {
        mSprites[key];
        mSpareSprites.push_back(mSprites.extract(key));
        mMasks[key];
        mSpareMasks.push_back(mMasks.extract(key));
        const std::array<int, 7> derived{static_cast<int>(key)};
        mDerived[derived];
        mSpareDerived.push_back(mDerived.extract(derived));
    }
}

std::uint64_t SdlTextureCache::Fnv(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

void SdlTextureCache::TintRow(const std::uint8_t* rgba, std::uint32_t* argb, int width,
                              std::uint32_t rgb) {
    // Each pixel's bytes are read before its word is written: `argb` may be `rgba`.
    const std::uint32_t tr = (rgb >> 16) & 0xFF;
    const std::uint32_t tg = (rgb >> 8) & 0xFF;
    const std::uint32_t tb = rgb & 0xFF;
    for (int x = 0; x < width; ++x, rgba += 4) {
        const std::uint32_t r = (rgba[0] * tr + 127) / 255;
        const std::uint32_t g = (rgba[1] * tg + 127) / 255;
        const std::uint32_t b = (rgba[2] * tb + 127) / 255;
        argb[x] = (std::uint32_t{rgba[3]} << 24) | (r << 16) | (g << 8) | b;
    }
}

void SdlTextureCache::ChooseSpareMask(std::size_t bytes) {
    // The spare whose bitmap holds `bytes` with the least room over, else the largest, last.
    std::size_t best = mSpareMasks.size();
    for (std::size_t i = 0; i < mSpareMasks.size(); ++i) {
        const std::size_t room = mSpareMasks[i].mapped().bitmap.capacity();
        if (best == mSpareMasks.size()) {
            best = i;
            continue;
        }
        const std::size_t bestRoom = mSpareMasks[best].mapped().bitmap.capacity();
        const bool fits = room >= bytes;
        const bool bestFits = bestRoom >= bytes;
        if ((fits && (!bestFits || room < bestRoom)) || (!fits && !bestFits && room > bestRoom)) {
            best = i;
        }
    }
    if (best < mSpareMasks.size()) {
        std::swap(mSpareMasks[best], mSpareMasks.back());
    }
}

SdlTextureCache::~SdlTextureCache() {
    Drop(true);
    SDL_FreeSurface(mStretchFrom);
    SDL_FreeSurface(mStretchTo);
}

void SdlTextureCache::SetFrame(std::uint64_t frame) {
    if (mReleaseAfter != 0 && frame > mReleaseAfter) {
        // mFrame is still the frame just drawn. What the gone screen held besides textures
        // was freed with it, so the heap is trimmed whatever this frees.
        mReleaseAfter = 0;
        EvictOlderThan(0, 0);
        mPool.Clear();
        TrimHeap();
    }
    mFrame = frame;
    mScratchTaken = 0;
}

const SdlTextureCache::Texture* SdlTextureCache::FindSprite(Sprite sprite, int width, int height,
                                                            std::uint32_t rgb) {
    const auto it = mSprites.find(SpriteKey(sprite, width, height, rgb));
    if (it == mSprites.end()) {
        return nullptr;
    }
    it->second.lastUsed = mFrame;
    return &it->second;
}

bool SdlTextureCache::HasBitmap(Sprite sprite, int width, int height) const {
    return mMasks.contains(SizeKey(sprite, width, height));
}

const SdlTextureCache::Texture* SdlTextureCache::MakeSprite(Sprite sprite, int width, int height,
                                                            std::uint32_t rgb) {
    if (const Texture* part = MakeAtlasPart(sprite, width, height, rgb)) {
        return part;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // A large bitmap (a board's background, a card) costs as much as its texture and is
    // seldom wanted in another tint: it is drawn again for one, straight into the texture
    // where that can be locked, and its entry kept so that the size still counts as
    // rasterised.
    const bool keepBitmap = bytes <= MAX_KEPT_BITMAP_PIXELS * 4;
    // A white texture holds its bitmap's own bytes (tinting by white changes nothing): it
    // is drawn straight into as well, and the size's other tints are made from it.
    const bool direct = mReadable && (!keepBitmap || rgb == WHITE_RGB);
    if (!mMasks.contains(SizeKey(sprite, width, height))) {
        ChooseSpareMask(direct ? 0 : bytes);
    }
    Mask& mask = EntryIn(mMasks, mSpareMasks, SizeKey(sprite, width, height));
    mask.lastUsed = mFrame;
    if (!keepBitmap && mReadable) {
        // The next level's background comes before the last one's has aged out.
        ReleaseLargeUnusedFor(LARGE_SOON_FRAMES);
    }
    const Texture* white = nullptr;
    if (!direct && mReadable) {
        const auto it = mSprites.find(SpriteKey(sprite, width, height, WHITE_RGB));
        white = it != mSprites.end() ? &it->second : nullptr;
    }

    // Readable textures come from the pool; a GPU's are made to size, as their edges are
    // sampled past a part's.
    const SdlTexturePool::Taken taken =
        mReadable ? mPool.Take(width, height)
                  : SdlTexturePool::Taken{SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                                            SDL_TEXTUREACCESS_STATIC, width,
                                                            height),
                                          width, height};
    SDL_Texture* texture = taken.texture;
    mStats.reusedTextures += taken.reused ? 1 : 0;
    if (!texture) {
        Log::Error(std::string("Renderer: cannot create a sprite texture: ") + SDL_GetError());
        return nullptr;
    }
    // A streaming texture is tinted in place; a static one from a buffer kept for the next.
    void* pixels = nullptr;
    int pitch = 0;
    const bool inPlace = mReadable && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0;
    // The tint is laid from RGBA bytes (the bitmap's, or the texture's own, drawn straight
    // in: each pixel's bytes are read before its word is written) or from the white
    // texture's words.
    const std::uint8_t* from = nullptr;
    int fromPitch = 0;
    bool fromWhite = false;
    if (mask.current && !mask.bitmap.empty()) {
        from = mask.bitmap.data();
        fromPitch = mask.bitmap.pitch();
    } else if (inPlace && direct) {
        SpriteRasterizer::Rasterize(sprite, width, height, static_cast<std::uint8_t*>(pixels),
                                    pitch);
        mask.current = false;
        ++mStats.spritesRasterized;
        from = static_cast<const std::uint8_t*>(pixels);
        fromPitch = pitch;
    } else if (void* whitePixels = nullptr;
               inPlace && white != nullptr &&
               SDL_LockTexture(white->texture, nullptr, &whitePixels, &fromPitch) == 0) {
        from = static_cast<const std::uint8_t*>(whitePixels);
        fromWhite = true;
    } else {
        // A reused entry's bitmap keeps its buffer for this one; one that must grow grows by
        // a step, so that the slightly larger sizes of an animation fit it later.
        if (mask.bitmap.capacity() < bytes && keepBitmap) {
            mask.bitmap.Reserve(bytes + bytes / 2);
        }
        SpriteRasterizer::Rasterize(sprite, width, height, mask.bitmap);
        mask.current = true;
        ++mStats.spritesRasterized;
        from = mask.bitmap.data();
        fromPitch = mask.bitmap.pitch();
    }
    if (!inPlace) {
        mUpload.resize(static_cast<std::size_t>(width) * height);
        pixels = mUpload.data();
        pitch = width * 4;
    }
    const std::uint32_t tr = (rgb >> 16) & 0xFF;
    const std::uint32_t tg = (rgb >> 8) & 0xFF;
    const std::uint32_t tb = rgb & 0xFF;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        const std::uint8_t* p = from + static_cast<std::ptrdiff_t>(y) * fromPitch;
        if (!fromWhite) {
            TintRow(p, row, width, rgb);
            continue;
        }
        const auto* words = reinterpret_cast<const std::uint32_t*>(p);
        for (int x = 0; x < width; ++x) {
            // A white texture's channels are its bitmap's own bytes.
            const std::uint32_t word = words[x];
            const std::uint32_t r = (((word >> 16) & 0xFF) * tr + 127) / 255;
            const std::uint32_t g = (((word >> 8) & 0xFF) * tg + 127) / 255;
            const std::uint32_t b = ((word & 0xFF) * tb + 127) / 255;
            row[x] = (word & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    if (fromWhite) {
        SDL_UnlockTexture(white->texture);
    }
    if (inPlace) {
        SDL_UnlockTexture(texture);
    } else {
        SDL_UpdateTexture(texture, nullptr, mUpload.data(), pitch);
    }
    if (!keepBitmap) {
        // Not kept for another tint (where it was drawn into a buffer at all).
        if (!inPlace) {
            mask.bitmap = Bitmap();
        }
        if (mUpload.size() > MAX_KEPT_BITMAP_PIXELS) {
            mUpload = {};
        }
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++mStats.spriteTextures;
    mStats.textureBytes += static_cast<std::size_t>(taken.width) * taken.height * 4;
    Texture& entry = EntryIn(mSprites, mSpareSprites, SpriteKey(sprite, width, height, rgb));
    entry = {texture, width, height, mFrame, mNextId++, mReadable,
             mReadable ? taken.width : 0, mReadable ? taken.height : 0};
    return &entry;
}

const SdlTextureCache::Texture* SdlTextureCache::MakeAtlasPart(Sprite sprite, int width,
                                                               int height, std::uint32_t rgb) {
    // Only a GPU draws a run of copies from one texture as one: the software renderer copies
    // each alone, and reads its textures' pixels where they start.
    if (mReadable || rgb != WHITE_RGB || !SdlSpriteAtlas::Holds(sprite) ||
        width > SdlSpriteAtlas::MAX_PART || height > SdlSpriteAtlas::MAX_PART) {
        return nullptr;
    }
    const bool made = mAtlas.texture() != nullptr;
    SpriteRasterizer::Rasterize(sprite, width, height, mAtlasBitmap);
    int x = 0;
    int y = 0;
    if (!mAtlas.Add(mAtlasBitmap, x, y)) {
        return nullptr;
    }
    ++mStats.spritesRasterized;
    ++mStats.spriteTextures;
    mStats.textureBytes += made ? 0 : mAtlas.bytes();
    Texture& entry = EntryIn(mSprites, mSpareSprites, SpriteKey(sprite, width, height, rgb));
    entry = {mAtlas.texture(), width, height, mFrame, mNextId++, false, 0, 0, x, y};
    return &entry;
}

std::uint64_t SdlTextureCache::LineKey(FontId font, int size, std::uint32_t rgb,
                                       std::string_view line) {
    const std::uint32_t fontAndSize = FontAndSize(font, size);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Fnv(hash, &fontAndSize, sizeof fontAndSize);
    hash = Fnv(hash, &rgb, sizeof rgb);
    return Fnv(hash, line.data(), line.size());
}

const SdlTextureCache::Texture* SdlTextureCache::FindLine(FontId font, int size, std::uint32_t rgb,
                                                          std::string_view line) {
    const auto it = mLines.find(LineKey(font, size, rgb, line));
    if (it == mLines.end() || it->second.text != line ||
        it->second.fontAndSize != FontAndSize(font, size) || it->second.rgb != rgb) {
        return nullptr;
    }
    it->second.texture.lastUsed = mFrame;
    return &it->second.texture;
}

const SdlTextureCache::Texture* SdlTextureCache::MakeLine(FontId font, int size, std::uint32_t rgb,
                                                          std::string_view line) {
    TTF_Font* ttf = mFonts.Get(font, size);
    if (!ttf) {
        return nullptr;
    }
    mLineScratch.assign(line);
    const SDL_Color color{static_cast<Uint8>((rgb >> 16) & 0xFF),
                          static_cast<Uint8>((rgb >> 8) & 0xFF), static_cast<Uint8>(rgb & 0xFF),
                          255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(ttf, mLineScratch.c_str(), color);
    if (!surface) {
        return nullptr;
    }
    const int w = surface->w;
    const int h = surface->h;
    TextTexture& entry = mLines[LineKey(font, size, rgb, line)];
    Release(entry.texture);
    // On the software renderer a line is readable like a sprite, so that a line scaled (a
    // card shrinking) is stretched and blended as a sprite is, not by SDL's generic blitter.
    if (mReadable && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
        MakeStreaming(entry.texture, w, h) != nullptr) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(entry.texture.texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < h; ++y) {
                std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                            static_cast<const std::uint8_t*>(surface->pixels) +
                                static_cast<std::ptrdiff_t>(y) * surface->pitch,
                            static_cast<std::size_t>(w) * 4);
            }
            SDL_UnlockTexture(entry.texture.texture);
        } else {
            Release(entry.texture);
        }
    }
    if (entry.texture.texture == nullptr) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(mRenderer, surface);
        if (!texture) {
            SDL_FreeSurface(surface);
            mLines.erase(LineKey(font, size, rgb, line));
            Log::Error(std::string("Renderer: cannot create a text texture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        mStats.textureBytes += static_cast<std::size_t>(w) * h * 4;
        entry.texture = {texture, w, h, mFrame, mNextId++, false};
    }
    SDL_FreeSurface(surface);
    SDL_SetTextureScaleMode(entry.texture.texture, SDL_ScaleModeLinear);
    ++mStats.textTextures;
    entry.text.assign(line);
    entry.fontAndSize = FontAndSize(font, size);
    entry.rgb = rgb;
    return &entry.texture;
}

void SdlTextureCache::ReleaseLargeUnusedFor(std::uint64_t frames) {
    for (auto it = mSprites.begin(); it != mSprites.end();) {
        const Texture& texture = it->second;
        if (mFrame - texture.lastUsed > frames &&
            static_cast<std::size_t>(texture.width) * texture.height * 4 >= LARGE_TEXTURE_BYTES) {
            Release(it->second);
            it = ForgetInto(mSprites, it, mSpareSprites);
        } else {
            ++it;
        }
    }
}

void SdlTextureCache::Release(Texture& texture) {
    if (!texture.texture) {
        return;
    }
    if (texture.texture == mAtlas.texture()) {
        mAtlas.Remove(texture.x, texture.y, texture.width, texture.height);
        texture.texture = nullptr;
        return;
    }
    const bool pooled = texture.pooledWidth > 0;
    const int w = pooled ? texture.pooledWidth : texture.width;
    const int h = pooled ? texture.pooledHeight : texture.height;
    mStats.textureBytes -= static_cast<std::size_t>(w) * h * 4;
    if (pooled) {
        mPool.Give(texture.texture, w, h, mFrame);
    } else {
        SDL_DestroyTexture(texture.texture);
    }
    texture.texture = nullptr;
}

void SdlTextureCache::Drop(bool text) {
    for (auto& [key, texture] : mSprites) {
        Release(texture);
    }
    mSprites.clear();
    for (auto& [key, texture] : mDerived) {
        Release(texture);
    }
    mDerived.clear();
    for (Texture& texture : mScratch) {
        Release(texture);
    }
    mScratch.clear();
    mScratchView.clear();
    mMasks.clear();
    mStats.textureBytes -= mAtlas.bytes();
    mAtlas.Drop();
    if (text) {
        for (auto& [key, entry] : mLines) {
            Release(entry.texture);
        }
        mLines.clear();
    }
}

void SdlTextureCache::Evict() {
    // A screen's worth freed at once (a scene gone) goes back to the system.
    if (EvictOlderThan(EVICT_AFTER_FRAMES, LARGE_EVICT_AFTER_FRAMES) >= TRIM_AFTER_BYTES) {
        TrimHeap();
    }
}

void SdlTextureCache::TrimHeap() {
#if defined(__GLIBC__)
    // glibc keeps freed memory in its heap for the next allocation.
    malloc_trim(0);
#endif
}

std::size_t SdlTextureCache::EvictOlderThan(std::uint64_t frames, std::uint64_t largeFrames) {
    const std::size_t before = mStats.textureBytes;
    const auto staleAt = [&](std::uint64_t lastUsed, std::size_t bytes) {
        return mFrame - lastUsed > (bytes >= LARGE_TEXTURE_BYTES ? largeFrames : frames);
    };
    const auto stale = [&](const Texture& texture) {
        return staleAt(texture.lastUsed,
                       static_cast<std::size_t>(texture.width) * texture.height * 4);
    };
    for (auto it = mSprites.begin(); it != mSprites.end();) {
        if (stale(it->second)) {
            Release(it->second);
            it = ForgetInto(mSprites, it, mSpareSprites);
            continue;
        }
        // A bitmap lives as long as any of its tints is in use.
        if (auto mask = mMasks.find(it->first & ~std::uint64_t{0xFFFFFFFF}); mask != mMasks.end()) {
            mask->second.lastUsed = std::max(mask->second.lastUsed, it->second.lastUsed);
        }
        ++it;
    }
    for (auto it = mMasks.begin(); it != mMasks.end();) {
        const Bitmap& bitmap = it->second.bitmap;
        if (staleAt(it->second.lastUsed,
                    static_cast<std::size_t>(bitmap.width()) * bitmap.height() * 4)) {
            it->second.current = false;
            it = ForgetInto(mMasks, it, mSpareMasks);
        } else {
            ++it;
        }
    }
    for (auto it = mDerived.begin(); it != mDerived.end();) {
        if (stale(it->second)) {
            Release(it->second);
            it = ForgetInto(mDerived, it, mSpareDerived);
        } else {
            ++it;
        }
    }
    // Scratch textures are taken in turn from the first: one is stale only if those after it
    // are (a larger one before them, sooner stale, waits for them).
    while (!mScratch.empty() && stale(mScratch.back())) {
        Release(mScratch.back());
        mScratch.pop_back();
        mScratchView.pop_back();
    }
    for (auto it = mLines.begin(); it != mLines.end();) {
        if (stale(it->second.texture)) {
            Release(it->second.texture);
            it = mLines.erase(it);
        } else {
            ++it;
        }
    }
    mPool.Evict(mFrame);
    return before - mStats.textureBytes;
}

}  // namespace vorlix
