#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix {

// Streaming textures the cache has let go of, kept for the next texture of about their size:
// a new level's sprites come at sizes of their own, and making an SDL texture allocates
// several times over. A texture taken is at least the size asked, and its user draws the
// top-left part of it (the software renderer samples only inside a copy's source rectangle).
// Of large ones (a board's background, a card) only MAX_LARGE_IDLE are kept, and a new one
// is made at the largest size asked of a large one since the pool was last cleared, where
// that wastes no more than a small one may: the next level's background, at a size of its
// own, then finds the one the level before last let go of. One idle for IDLE_FRAMES frames
// is freed.
class SdlTexturePool {
public:
    static constexpr std::uint64_t IDLE_FRAMES = 600;
    static constexpr std::size_t MAX_TEXTURE_BYTES = std::size_t{256} << 10;
    static constexpr std::size_t MAX_IDLE = 128;
    static constexpr std::size_t MAX_LARGE_IDLE = 1;
    // A texture is taken for a size at most this many times smaller.
    static constexpr int MAX_WASTE = 2;

    struct Taken {
        SDL_Texture* texture = nullptr;
        int width = 0;  // the texture's own size, at least the size asked
        int height = 0;
        bool reused = false;  // an idle one, not a new one
    };

    explicit SdlTexturePool(SDL_Renderer* renderer);
    ~SdlTexturePool();
    SdlTexturePool(const SdlTexturePool&) = delete;
    SdlTexturePool& operator=(const SdlTexturePool&) = delete;

    // An idle texture of at least w x h, or a new one of a little more (so that the next
    // sizes near it fit); null texture where SDL cannot make one.
    Taken Take(int w, int h);
    // Keeps the texture for a later Take, or frees it (too many kept).
    void Give(SDL_Texture* texture, int width, int height, std::uint64_t frame);
    void Evict(std::uint64_t frame);
    // Frees every idle texture and forgets the largest size asked.
    void Clear();

    std::size_t idleCount() const { return mIdle.size(); }
    std::size_t idleBytes() const;

private:
    struct Idle {
        SDL_Texture* texture;
        int width;
        int height;
        std::uint64_t since;
    };

    static bool Large(int w, int h);

    SDL_Renderer* mRenderer;
    std::vector<Idle> mIdle;
    int mLargestWidth = 0;  // of the large textures asked
    int mLargestHeight = 0;
};

}  // namespace vorlix
