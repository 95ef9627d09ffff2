// The renderer's turned fills, blended without SDL's blitter: the same pixels as SDL's copy of
// a texture in the fill's colour, and frames of them that allocate nothing.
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

}  // namespace
}  // namespace vorlix
