#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/sdl/SdlRendererChoice.h"
#include "tests/platform/backends/sdl/GlTestWindow.h"

// A GL renderer that keeps its pixels (as the page's canvas does) draws a changed frame call by
// call, each cut to the damaged boxes: what it draws must be what the same GL draws in full.
// Runs where SDL can make a GL renderer on a hidden window (Mesa's software GL will do).

namespace vorlix {
namespace {

TEST(SdlGlDamageTest, AFrameDrawnOnlyWhereItChangedIsTheFrameDrawnInFull) {
    if (!StartGlVideo()) {
        GTEST_SKIP() << "no video: " << SDL_GetError();
    }
    constexpr int SIZE = 240;
    {
        auto testedWindow = std::make_unique<GlWindow>(SIZE);
        auto wholeWindow = std::make_unique<GlWindow>(SIZE);
        if (testedWindow->renderer == nullptr || wholeWindow->renderer == nullptr ||
            SdlRendererChoice::IsSoftware(testedWindow->renderer)) {
            testedWindow.reset();
            wholeWindow.reset();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            GTEST_SKIP() << "no GL renderer here: " << SDL_GetError();
        }
        SdlRenderer tested(testedWindow->renderer);
        SdlRenderer whole(wholeWindow->renderer);
        tested.setKeepsPixels(true);
        Bitmap a;
        Bitmap b;
        int differing = 0;
        // Nothing is presented, so the back buffer keeps what was drawn, as a preserved
        // canvas does.
        for (int frame = 0; frame < 10; ++frame) {
            DrawList list;
            list.SetClearColor(Color::Hex(0x12302F));
            for (int i = 0; i < 8; ++i) {
                list.AddFill({static_cast<float>(i * 30), 0, 30, SIZE},
                             Color::Hex(0x141414u * static_cast<std::uint32_t>(i + 1)));
            }
            for (int i = 0; i < 40; ++i) {
                // One in five specks drifts each frame, some half off the screen; sizes vary.
                const int moved = i % 5 == frame % 5 ? frame : 0;
                const float size = static_cast<float>(5 + i % 7 * 4);
                const float x = static_cast<float>((i % 8) * 32 - 6 + moved * 2);
                const float y = static_cast<float>((i / 8) * 48 + moved % 3);
                const float alpha = static_cast<float>((i * 13 + moved * 29) % 200 + 55) / 255.0f;
                list.Add(DrawCommand::SpriteAt(i % 2 == 0 ? Sprite::Particle : Sprite::Cell,
                                               {x, y, size, size},
                                               Color::Hex(0xE0F0FF).WithAlpha(alpha))
                             .Ambient());
            }
            const Rect turned{60.0f + frame * 2.5f, 150.0f, 70.0f, 40.0f};
            list.Add(DrawCommand::Fill(turned, Color::Hex(0xFF3030).WithAlpha(0.5f))
                         .Rotated(20.0f, turned.Center()));
            tested.DrawFrame(list);
            whole.DamageWholeFrame();
            whole.DrawFrame(list);
            ASSERT_TRUE(tested.ReadPixels(a));
            ASSERT_TRUE(whole.ReadPixels(b));
            for (int y = 0; y < SIZE; ++y) {
                for (int x = 0; x < SIZE; ++x) {
                    differing += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GE(tested.stats().partialFrames, 5);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace vorlix
