#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/backends/sdl/SdlRendererChoice.h"
#include "platform/backends/sdl/SdlTextureCache.h"
#include "platform/render/SpriteRasterizer.h"
#include "tests/platform/backends/sdl/GlTestWindow.h"

// On a GPU the specks' sizes share one texture: each part must draw what a texture of its own
// drew, 1:1 and stretched, edges and all, whatever its neighbours; and a speck that finds no
// room still draws.

namespace vorlix {
namespace {

constexpr int SIZE = 480;
constexpr int CELL = 68;
constexpr int LARGEST = 42;

// A speck as it was drawn before the atlas: a texture of its own, white, modulated.
SDL_Texture* OwnTexture(SDL_Renderer* renderer, int w, int h) {
    Bitmap bitmap;
    SpriteRasterizer::Rasterize(Sprite::Particle, w, h, bitmap);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = bitmap.data() + i * 4;
        pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                    (std::uint32_t{p[1]} << 8) | p[2];
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

struct Look {
    const char* name;
    float scale;   // of the drawn size
    float offset;  // of the position, in pixels
    SDL_Color tint;
};

// Every size from 1 to LARGEST, each drawn as `look` says, from the atlas and from textures of
// their own: the pixels that differ.
int DifferingPixels(SDL_Renderer* renderer, const Look& look) {
    SdlFonts fonts;
    SdlRenderStats stats;
    SdlTextureCache cache(renderer, fonts, false, stats);
    cache.SetFrame(1);
    std::vector<const SdlTextureCache::Texture*> parts;
    for (int side = 1; side <= LARGEST; ++side) {
        parts.push_back(cache.MakeSprite(Sprite::Particle, side, side, 0xFFFFFFu));
    }
    const auto draw = [&](bool fromAtlas, Bitmap& out) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0x20, 0x30, 0x40, 255);
        SDL_RenderClear(renderer);
        std::vector<SDL_Texture*> own;
        for (int side = 1; side <= LARGEST; ++side) {
            const SdlTextureCache::Texture& part = *parts[static_cast<std::size_t>(side - 1)];
            SDL_Texture* texture = fromAtlas ? part.texture : OwnTexture(renderer, side, side);
            const SDL_Rect src{part.x, part.y, side, side};
            const int cell = side - 1;
            const SDL_FRect dst{static_cast<float>(cell % (SIZE / CELL) * CELL) + look.offset,
                                static_cast<float>(cell / (SIZE / CELL) * CELL) + look.offset,
                                side * look.scale, side * look.scale};
            SDL_SetTextureColorMod(texture, look.tint.r, look.tint.g, look.tint.b);
            SDL_SetTextureAlphaMod(texture, look.tint.a);
            SDL_RenderCopyF(renderer, texture, fromAtlas ? &src : nullptr, &dst);
            if (!fromAtlas) {
                own.push_back(texture);
            }
        }
        out.Reset(SIZE, SIZE, 3);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, out.data(),
                                       out.pitch()),
                  0);
        for (SDL_Texture* texture : own) {
            SDL_DestroyTexture(texture);
        }
    };
    Bitmap atlas;
    Bitmap alone;
    draw(true, atlas);
    draw(false, alone);
    int differing = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            differing += std::memcmp(atlas.At(x, y), alone.At(x, y), 3) != 0;
        }
    }
    return differing;
}

const Look LOOKS[] = {
    {"1:1", 1.0f, 0.0f, {255, 255, 255, 255}},
    {"1:1 tinted, faded", 1.0f, 0.0f, {200, 120, 60, 150}},
    {"stretched", 1.37f, 0.3f, {230, 240, 255, 200}},
    {"shrunk", 0.71f, 0.6f, {255, 255, 255, 90}},
};

TEST(SdlSpriteAtlasTest, SpecksDrawAsFromTexturesOfTheirOwnOnGl) {
    if (!StartGlVideo()) {
        GTEST_SKIP() << "no video: " << SDL_GetError();
    }
    {
        GlWindow window(SIZE);
        if (window.renderer == nullptr || SdlRendererChoice::IsSoftware(window.renderer)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            GTEST_SKIP() << "no GL renderer here: " << SDL_GetError();
        }
        for (const Look& look : LOOKS) {
            EXPECT_EQ(DifferingPixels(window.renderer, look), 0) << look.name;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Parts are apart (rings included) in one texture; a size let go of is found again in its
// place; a speck too large, or one that finds the atlas full, gets a texture of its own. (The
// software renderer's static textures stand in for a GPU's.)
TEST(SdlSpriteAtlasTest, PartsShareOneTextureUntilItIsFull) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        SdlFonts fonts;
        SdlRenderStats stats;
        SdlTextureCache cache(renderer, fonts, false, stats);
        cache.SetFrame(1);
        std::vector<SDL_Rect> taken;
        SDL_Texture* atlas = nullptr;
        std::set<std::uint32_t> ids;
        for (int side = 1; side <= 60; ++side) {
            for (const int height : {side, side / 2 + 1}) {
                const auto* part = cache.MakeSprite(Sprite::Particle, side, height, 0xFFFFFFu);
                ASSERT_NE(part, nullptr);
                atlas = atlas != nullptr ? atlas : part->texture;
                EXPECT_EQ(part->texture, atlas) << side << " x " << height;
                const SDL_Rect ringed{part->x - 1, part->y - 1, side + 2, height + 2};
                EXPECT_GE(ringed.x, 0);
                EXPECT_GE(ringed.y, 0);
                EXPECT_LE(ringed.x + ringed.w, SdlSpriteAtlas::SIDE);
                EXPECT_LE(ringed.y + ringed.h, SdlSpriteAtlas::SIDE);
                for (const SDL_Rect& other : taken) {
                    EXPECT_FALSE(SDL_HasIntersection(&ringed, &other)) << side << " x " << height;
                }
                taken.push_back(ringed);
                ids.insert(part->id);
            }
        }
        EXPECT_EQ(ids.size(), taken.size()) << "each part is a texture of its own to the damage search";

        const auto* large = cache.MakeSprite(Sprite::Particle, 97, 97, 0xFFFFFFu);
        ASSERT_NE(large, nullptr);
        EXPECT_NE(large->texture, atlas);
        EXPECT_EQ(large->x, 0);

        // Filled with parts of the largest sizes until one finds no room.
        const SdlTextureCache::Texture* own = nullptr;
        for (int height = 1; height <= 96 && own == nullptr; ++height) {
            const auto* part = cache.MakeSprite(Sprite::Particle, 96, height, 0xFFFFFFu);
            ASSERT_NE(part, nullptr);
            own = part->texture != atlas ? part : nullptr;
        }
        ASSERT_NE(own, nullptr) << "the atlas never filled";

        // Unused for long, a part is let go of; the next of its size takes its place.
        cache.SetFrame(2);
        const auto* kept = cache.MakeSprite(Sprite::Particle, 30, 30, 0xFFFFFFu);
        const int keptX = kept->x;
        const int keptY = kept->y;
        cache.SetFrame(3 + SdlTextureCache::EVICT_AFTER_FRAMES);
        cache.FindSprite(Sprite::Particle, 20, 20, 0xFFFFFFu);
        cache.Evict();
        EXPECT_EQ(cache.FindSprite(Sprite::Particle, 30, 30, 0xFFFFFFu), nullptr);
        const auto* again = cache.MakeSprite(Sprite::Particle, 30, 30, 0xFFFFFFu);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->texture, atlas);
        EXPECT_EQ(again->x, keptX);
        EXPECT_EQ(again->y, keptY);
    }
    {
        // The software renderer reads its textures' pixels from their first texel: none there.
        SdlFonts fonts;
        SdlRenderStats stats;
        SdlTextureCache cache(renderer, fonts, true, stats);
        cache.SetFrame(1);
        const auto* small = cache.MakeSprite(Sprite::Particle, 10, 10, 0xFFFFFFu);
        const auto* other = cache.MakeSprite(Sprite::Particle, 11, 11, 0xFFFFFFu);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(small->texture, other->texture);
        EXPECT_EQ(other->x, 0);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace vorlix
