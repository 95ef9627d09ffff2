// What the renderer does for a level change's fold: turned fills blended without SDL's blitter
// (the same pixels as SDL's copy of a texture in the fill's colour) and frames of them that
// allocate nothing; a screen's textures made ahead, and a revealed frame drawn steady at once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/render/FillBlend.h"

namespace vorlix {
namespace {

// Values at the edges of a byte and the middle, where rounding and saturation show.
const std::uint32_t EDGES[] = {0, 1, 127, 128, 254, 255};

TEST(FillBlendTest, EveryAlphaLaysTheColourAsSdlsBlitterDoesInBothKernels) {
    std::vector<std::uint32_t> destination;
    for (std::uint32_t a : EDGES) {
        for (std::uint32_t r : EDGES) {
            for (std::uint32_t g : EDGES) {
                for (std::uint32_t b : EDGES) {
                    destination.push_back((a << 24) | (r << 16) | (g << 8) | b);
                }
            }
        }
    }
    const int count = static_cast<int>(destination.size());
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, count, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, count, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
    int differing = 0;
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t r : EDGES) {
            for (std::uint32_t b : {0u, 128u, 255u}) {
                const std::uint32_t colour = (alpha << 24) | (r << 16) | ((255 - r) << 8) | b;
                SDL_FillRect(source, nullptr, colour);
                std::memcpy(target->pixels, destination.data(), destination.size() * 4);
                ASSERT_EQ(SDL_BlitSurface(source, nullptr, target, nullptr), 0);
                const auto* sdl = static_cast<const std::uint32_t*>(target->pixels);
                std::vector<std::uint32_t> vector = destination;
                std::vector<std::uint32_t> scalar = destination;
                FillBlend::Row(colour, vector.data(), count);
                FillBlend::RowScalar(colour, scalar.data(), count);
                for (int i = 0; i < count; ++i) {
                    differing += vector[i] != sdl[i];
                    differing += scalar[i] != sdl[i];
                    if (differing == 1 && (vector[i] != sdl[i] || scalar[i] != sdl[i])) {
                        ADD_FAILURE() << std::hex << "colour " << colour << " over "
                                      << destination[i] << ": SDL " << sdl[i] << ", vector "
                                      << vector[i] << ", scalar " << scalar[i];
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}

TEST(FillBlendTest, FramesOfGrowingAndFadingTurnedFillsAllocateNothing) {
    // The fold: two large turned squares, opaque while they grow and then fading, each
    // filled by hundreds of rows on every frame.
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Offscreen(400, 600);
    ASSERT_NE(renderer, nullptr);
    DrawList list;
    const auto frame = [&](int i) {
        list.Clear();
        list.SetClearColor(Color::Hex(0x203040));
        list.AddFill({20, 20, 360, 560}, Color::Hex(0x806040));
        const float side = 200.0f + 10.0f * static_cast<float>(i);
        const float alpha = i < 4 ? 1.0f : 1.0f - 0.1f * static_cast<float>(i - 3);
        for (const float scale : {1.0f, 0.7f}) {
            const Rect r{200 - side * scale / 2, 300 - side * scale / 2, side * scale,
                         side * scale};
            list.Add(DrawCommand::Fill(r, Color::Hex(0xE0C020).WithAlpha(alpha))
                         .Rotated(45.0f, r.Center()));
        }
        renderer->DrawFrame(list);
        renderer->EndFrame();
    };
    for (int i = 0; i < 6; ++i) {
        frame(i);
    }
    const std::int64_t before = bench::AllocationCount();
    for (int i = 0; i < 2; ++i) {
        frame(i + 2);  // opaque
        frame(i + 6);  // fading
    }
    EXPECT_EQ(bench::AllocationCount() - before, 0) << "malloc counted: " << bench::CountsMalloc();
}

// A board of new sizes and tints, as a screen shows it.
DrawList Board(float cell) {
    DrawList list;
    list.SetClearColor(Color::Hex(0x101820));
    for (int i = 0; i < 12; ++i) {
        const float x = 10.0f + static_cast<float>(i % 4) * (cell + 4.0f);
        const float y = 10.0f + static_cast<float>(i / 4) * (cell + 4.0f);
        list.AddSprite(i % 2 == 0 ? Sprite::Cell : Sprite::Block, {x, y, cell, cell},
                       Color::Hex(i % 3 == 0 ? 0xFF5A5Fu : 0x8AC926u));
    }
    return list;
}

TEST(FoldTexturesTest, APreparedScreenShowsWithoutMakingATextureAndIsDrawnTheSame) {
    std::unique_ptr<SdlRenderer> prepared = SdlRenderer::Offscreen(300, 300);
    std::unique_ptr<SdlRenderer> plain = SdlRenderer::Offscreen(300, 300);
    ASSERT_NE(prepared, nullptr);
    ASSERT_NE(plain, nullptr);
    const DrawList board = Board(61.0f);
    prepared->Prepare(board);
    const SdlRenderStats before = prepared->stats();
    EXPECT_GT(before.spriteTextures, 0);
    Bitmap a;
    Bitmap b;
    for (int frame = 0; frame < 2; ++frame) {
        prepared->DrawFrame(board);
        plain->DrawFrame(board);
        ASSERT_TRUE(prepared->ReadPixels(a));
        ASSERT_TRUE(plain->ReadPixels(b));
        prepared->EndFrame();
        plain->EndFrame();
    }
    EXPECT_EQ(prepared->stats().spriteTextures, before.spriteTextures);
    EXPECT_EQ(prepared->stats().spritesRasterized, before.spritesRasterized);
    // The plain one reached the same picture on its second frame, with exact bitmaps.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.pitch()) * 300), 0);
}

TEST(FoldTexturesTest, ASteadyFrameMakesItsTexturesAtOnceAndTheNextMakesNone) {
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Offscreen(300, 300);
    ASSERT_NE(renderer, nullptr);
    const DrawList board = Board(57.0f);
    renderer->ExpectSteadyFrame();
    renderer->DrawFrame(board);
    renderer->EndFrame();
    const SdlRenderStats after = renderer->stats();
    EXPECT_EQ(after.scaledSpriteDraws, 0) << "stand-ins from bucket bitmaps";
    renderer->DrawFrame(board);
    renderer->EndFrame();
    EXPECT_EQ(renderer->stats().spriteTextures, after.spriteTextures);
    EXPECT_EQ(renderer->stats().spritesRasterized, after.spritesRasterized);
    // Only the frame told is steady: a new size on a later frame takes a stand-in first.
    renderer->DrawFrame(Board(53.0f));
    renderer->EndFrame();
    EXPECT_GT(renderer->stats().scaledSpriteDraws, 0);
}

}  // namespace
}  // namespace vorlix
