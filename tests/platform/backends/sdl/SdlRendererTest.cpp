/*
 * Checks the SDL renderer by drawing small draw lists, reading the pixels back and comparing them
 * with expected colours or with a second renderer that draws the same scene larger or in full.
 * Counters from stats() show how a picture was reached: textures built, scaled copies, modulated
 * draws, full and partial frames. They add up over a renderer's life, so many tests take a copy
 * first and compare the difference. Where pixels are read, the order is draw, read, EndFrame. Most
 * tests share a 200 x 200 offscreen fixture; the window tests run on a hidden window, with SDL's
 * dummy video driver unless the environment names another.
 */
#include "platform/backends/sdl/SdlRenderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "bench/common/AllocationCounter.h"
#include "platform/base/Log.h"
#include "platform/text/TextBlock.h"
#include "platform/backends/sdl/SdlPng.h"

namespace vorlix {
namespace {

// A pixel as read back, with its alpha left out, so checks made through At() say nothing about the
// alpha stored in the bitmap.
struct Rgb {
    int r;
    int g;
    int b;
};

// Blue and red share no channel, so a blend can be read straight from a pixel: the red byte shows
// how much of the shape arrived, the blue byte how much background is left.
const Color BACKGROUND = Color::Hex(0x0000FF);
const Color RED = Color::Hex(0xFF0000);

// GoogleTest makes a new fixture for each test, so every test starts with a fresh renderer whose
// counters and textures owe nothing to another test. Within one test, mList keeps its commands
// until Clear(), and mPixels holds the last frame read.
class SdlRendererTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so the tests can use mRenderer
    // without checking it for null.
    void SetUp() override {
        mRenderer = SdlRenderer::Offscreen(200, 200);
        ASSERT_NE(mRenderer, nullptr);
    }

    // Draws the list as a frame and reads it back. The second frame is the one returned:
    // sprites have their exact-size textures by then.
    void Frame(const DrawList& list, int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            mRenderer->DrawFrame(list);
            // ASSERT_TRUE can only stand in a function returning void, which is why the pixels are
            // left in mPixels instead of being returned. The read comes before EndFrame, while the
            // frame is still open.
            ASSERT_TRUE(mRenderer->ReadPixels(mPixels));
            mRenderer->EndFrame();
        }
    }
    Rgb At(int x, int y) const {
        const std::uint8_t* p = mPixels.At(x, y);
        return {p[0], p[1], p[2]};
    }
    // The default tolerance of 2 allows for rounding in tints and blends. Tests pass a wider one
    // where a sample lies near a soft edge or on a scaled copy, and the words in why end up in the
    // failure message.
    void ExpectColor(int x, int y, Rgb expected, int tolerance = 2, const char* why = "") const {
        const Rgb got = At(x, y);
        EXPECT_NEAR(got.r, expected.r, tolerance) << "at " << x << "," << y << " " << why;
        EXPECT_NEAR(got.g, expected.g, tolerance) << "at " << x << "," << y << " " << why;
        EXPECT_NEAR(got.b, expected.b, tolerance) << "at " << x << "," << y << " " << why;
    }

    std::unique_ptr<SdlRenderer> mRenderer;
    Bitmap mPixels;
    DrawList mList;
};

TEST_F(SdlRendererTest, DrawsATintedSpriteOverTheClearColour) {
    mList.SetClearColor(BACKGROUND);
    mList.AddSprite(Sprite::Cell, {50, 50, 100, 100}, RED);
    // Both ways of tinting must give the same picture. The mode is switched on one renderer, so
    // the second round also runs with whatever the first left behind.
    for (auto mode : {SdlRenderer::TintMode::PreTinted, SdlRenderer::TintMode::ColorMod}) {
        SCOPED_TRACE(static_cast<int>(mode));
        mRenderer->SetTintMode(mode);
        // This first frame goes through BeginFrame and Draw, with the clear colour passed by hand;
        // the frames from Frame() below go through DrawFrame, which gets only the list.
        mRenderer->BeginFrame(BACKGROUND);
        mRenderer->Draw(mList);
        ASSERT_TRUE(mRenderer->ReadPixels(mPixels));
        mRenderer->EndFrame();
        ExpectColor(100, 100, {255, 0, 0});  // first frame: drawn from a bucket bitmap
        Frame(mList);
        EXPECT_EQ(mPixels.width(), 200);
        ExpectColor(100, 100, {255, 0, 0});
        // Two pixels inside the left edge but halfway down, where the rounding of the corners does
        // not reach. The right edge is exclusive: 50 + 100 = 150 is the first column outside the
        // tile.
        ExpectColor(52, 100, {255, 0, 0});
        ExpectColor(10, 10, {0, 0, 255});
        ExpectColor(50, 50, {0, 0, 255}, 2, "the tile's corner is rounded");
        ExpectColor(150, 100, {0, 0, 255}, 2, "the tile ends at its rectangle");
    }
}

TEST_F(SdlRendererTest, FillAmountsCropTheSpriteFromTheirOrigin) {
    // One sample point that must be tinted and one that must show the background. Half of the
    // 50..150 square is kept, so the points sit in the middle of each half: for a fill from the
    // left, 75 is in the kept 50..100 and 125 in the cropped 100..150.
    struct Case {
        FillMethod method;
        FillOrigin origin;
        int filledX, filledY, emptyX, emptyY;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, FillOrigin::Left, 75, 100, 125, 100},
        {FillMethod::Horizontal, FillOrigin::Right, 125, 100, 75, 100},
        {FillMethod::Vertical, FillOrigin::Bottom, 100, 125, 100, 75},
        {FillMethod::Vertical, FillOrigin::Top, 100, 75, 100, 125},
    };
    // Sprite::None must colour its rectangle with the tint too, and is cropped by the same rules
    // as a drawn tile.
    for (Sprite sprite : {Sprite::Cell, Sprite::None}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(SpriteName(sprite)) + " " +
                         std::to_string(static_cast<int>(c.origin)));
            mList.Clear();
            mList.SetClearColor(BACKGROUND);
            mList.Add(DrawCommand::SpriteAt(sprite, {50, 50, 100, 100}, RED)
                          .Cropped(FillCrop(c.method, c.origin, 0.5f)));
            Frame(mList);
            ExpectColor(c.filledX, c.filledY, {255, 0, 0});
            ExpectColor(c.emptyX, c.emptyY, {0, 0, 255});
            // The kept half is drawn in place, not squeezed: its inner edge is at the middle.
            if (c.method == FillMethod::Horizontal) {
                // The samples stand two pixels either side of the middle at 100, leaving the edge
                // itself out. A fill from the left has 98 red and 102 blue; one from the right has
                // them swapped.
                ExpectColor(c.origin == FillOrigin::Left ? 98 : 102, 100, {255, 0, 0});
                ExpectColor(c.origin == FillOrigin::Left ? 102 : 98, 100, {0, 0, 255});
            }
        }
    }
    // An amount of 0 leaves a crop of no width. The sample at x = 60 would be red if even a fifth
    // of the tile were kept.
    mList.Clear();
    mList.Add(DrawCommand::SpriteAt(Sprite::Cell, {50, 50, 100, 100}, RED)
                  .Cropped(FillCrop(FillMethod::Horizontal, FillOrigin::Left, 0.0f)));
    mList.SetClearColor(BACKGROUND);
    Frame(mList);
    ExpectColor(60, 100, {0, 0, 255}, 2, "an empty fill draws nothing");
}

// The expected bytes are plain source-over blending of red on blue. At alpha 0.5 both channels
// come to 127.5, taken as 128 and 127; at 0.25 red is 63.75, taken as 64, and blue 191.25, taken
// as 191. The text's box spans y 120 to 180, so the sample at 145 is inside it.
TEST_F(SdlRendererTest, AlphaBlendsWithWhatIsBeneath) {
    mList.SetClearColor(BACKGROUND);
    mList.AddSprite(Sprite::Cell, {0, 0, 100, 100}, RED.WithAlpha(0.5f));
    mList.AddFill({100, 0, 100, 100}, RED.WithAlpha(0.25f));
    TextBlock label;
    label.SetText("MMMM");
    label.SetFontSize(40);
    label.SetBoxSize({200, 60});
    mList.AddText(label, {0, 120}, Color::White().WithAlpha(0.0f));
    Frame(mList);
    ExpectColor(50, 50, {128, 0, 127});
    ExpectColor(150, 50, {64, 0, 191});
    ExpectColor(20, 145, {0, 0, 255}, 2, "a fully transparent text draws nothing");
}

TEST_F(SdlRendererTest, NonFiniteNumbersDrawNothingAndAreLoggedOnce) {
    // The capture has to exist before the first frame is drawn, or the message would be missed.
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    mList.SetClearColor(BACKGROUND);
    // Each of the four commands has its bad number in another place: position, size, crop and
    // angle. The last three would cover (50, 50) if they were drawn.
    mList.AddSprite(Sprite::Cell, {nan, 0, 100, 100}, RED);
    mList.AddFill({0, 0, inf, 100}, RED);
    mList.Add(DrawCommand::SpriteAt(Sprite::Cell, {0, 0, 100, 100}, RED)
                  .Cropped(FillCrop(FillMethod::Horizontal, FillOrigin::Left, nan)));
    mList.Add(DrawCommand::SpriteAt(Sprite::Arrow, {0, 0, 100, 100}, RED).Rotated(nan, {50, 50}));
    Frame(mList, 3);
    ExpectColor(50, 50, {0, 0, 255});
    // Three frames of four bad commands make twelve occasions to complain, yet one error is
    // expected, so a broken animation cannot flood the log.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// With y growing downward, a quarter turn clockwise takes an offset (x, y) from the pivot to (-y,
// x). The arrow's head at (25, 0) from the centre lands at (0, 25), which is the sample (100,
// 125). A turn the other way would put it above the centre.
TEST_F(SdlRendererTest, RotationTurnsClockwiseAboutThePivot) {
    // An arrow pointing right, turned 90° about its centre, points down.
    mList.SetClearColor(Color::Black());
    mList.Add(DrawCommand::SpriteAt(Sprite::Arrow, {50, 50, 100, 100}, Color::White())
                  .Rotated(90.0f, {100, 100}));
    Frame(mList);
    ExpectColor(100, 125, {255, 255, 255});  // the head, below the centre
    ExpectColor(135, 100, {0, 0, 0}, 8);     // where the head's tip was
    ExpectColor(70, 75, {0, 0, 0}, 8);

    // A plain bar, turned a quarter about its left end, hangs downward from there.
    mList.Clear();
    mList.SetClearColor(Color::Black());
    // The bar reaches 0..90 to the right of the pivot and 5 to either side, so after the turn it
    // covers x 95..105 and y 100..190. The sample at (100, 60) would be red if it had turned the
    // other way, and (150, 100) if it had not turned at all.
    mList.Add(DrawCommand::Fill({100, 95, 90, 10}, RED).Rotated(90.0f, {100, 100}));
    Frame(mList);
    ExpectColor(100, 150, {255, 0, 0}, 8);
    ExpectColor(150, 100, {0, 0, 0});
    ExpectColor(100, 60, {0, 0, 0});
}

TEST_F(SdlRendererTest, TextIsDrawnFromCachedLineTextures) {
    TextBlock label;
    label.SetText("Level 12\nTap to go on");
    label.SetFontSize(24);
    label.SetAlignment(TextAnchor::MiddleCenter);
    label.SetBoxSize({200, 100});
    mList.SetClearColor(Color::Black());
    mList.AddText(label, {0, 50}, Color::White());
    Frame(mList, 1);
    // Taken after a single frame: white text must have its final textures at once, without the
    // second frame that sprites may need.
    const int built = mRenderer->stats().textTextures;
    EXPECT_EQ(built, 2) << "one texture per line";
    Frame(mList, 3);
    EXPECT_EQ(mRenderer->stats().textTextures, built) << "unchanged text builds nothing";

    int green = 0;
    int outside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The text is white on black, so one channel is enough. The threshold of 128 leaves
            // out the fainter pixels at the glyphs' smoothed edges.
            const bool lit = At(x, y).g > 128;
            const bool inBox = y >= 50 && y < 150;
            green += lit && inBox;
            outside += lit && !inBox;
        }
    }
    EXPECT_GT(green, 100);
    EXPECT_EQ(outside, 0);

    // Glyphs sit where the layout says: the first line's first character cell.
    const TextLayout& layout = label.lastLayout();
    const TextCharInfo& first = layout.characters[0];
    // Layout positions are relative to the point where the text was placed, here (0, 50), so 50 is
    // added to y. Counting lit pixels in that cell catches text that is drawn in the box but
    // shifted from its layout.
    int litInFirstCell = 0;
    for (int y = 0; y < static_cast<int>(layout.lines[0].height); ++y) {
        for (int x = 0; x < static_cast<int>(first.advance); ++x) {
            litInFirstCell +=
                At(static_cast<int>(first.x) + x, 50 + static_cast<int>(first.y) + y).g > 128;
        }
    }
    EXPECT_GT(litInFirstCell, 10);

    mList.Clear();
    mList.AddText(label, {0, 50}, Color::Hex(0xFF00FF));
    // Two frames, because a colour must be seen again before it counts as held. Each of the two
    // lines then gets one texture in magenta, and the white ones are not counted again.
    Frame(mList, 2);
    EXPECT_EQ(mRenderer->stats().textTextures, built + 2) << "a held colour has its own textures";
    int magenta = 0;
    for (int y = 50; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Asking for low green as well as high red and blue keeps white pixels from counting
            // as magenta.
            magenta += At(x, y).r > 128 && At(x, y).g < 64 && At(x, y).b > 128;
        }
    }
    EXPECT_GT(magenta, 100);

    TextBlock below;
    below.SetText("Not on screen");
    below.SetFontSize(24);
    below.SetBoxSize({200, 40});
    const int before = mRenderer->stats().textTextures;
    mList.Clear();
    // At y = 230 the whole box lies below the 200 pixel high output, so its line must be skipped
    // before a texture is made for it.
    mList.AddText(below, {0, 230}, Color::White());
    Frame(mList, 2);
    EXPECT_EQ(mRenderer->stats().textTextures, before) << "text off screen builds nothing";
}

TEST_F(SdlRendererTest, ASteadyFrameBuildsNothingAndAllocatesNothing) {
    std::vector<TextBlock> labels(4);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i].SetText("Label " + std::to_string(i));
        labels[i].SetFontSize(20);
        labels[i].SetBoxSize({100, 30});
    }
    // The list is filled anew for each frame, as a running program does, so the measured frame
    // covers the filling as well as the drawing.
    const auto fill = [&] {
        mList.Clear();
        mList.SetClearColor(BACKGROUND);
        for (int i = 0; i < 12; ++i) {
            // The factors run from 0.90 to 1.01, giving each tile a tint of its own. WithAlpha(1)
            // below keeps every tile opaque, whatever the scaling did to alpha.
            const Color shade = Color::Hex(0xFF8040) * (0.9f + 0.01f * i);
            mList.Add(
                DrawCommand::SpriteAt(Sprite::Cell, {i * 15.0f, 10, 14, 14}, shade.WithAlpha(1))
                    .Cropped(FillCrop(FillMethod::Vertical, FillOrigin::Bottom, 0.7f)));
        }
        mList.AddSprite(Sprite::Restart, {10, 40, 48, 48}, Color::White().WithAlpha(0.6f));
        mList.Add(
            DrawCommand::SpriteAt(Sprite::Arrow, {70, 40, 48, 48}, RED).Rotated(-90.0f, {94, 64}));
        mList.AddFill({0, 100, 200, 20}, RED);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            mList.AddText(labels[i], {0, 120.0f + 20 * i}, Color::White());
        }
    };
    for (int i = 0; i < 3; ++i) {
        fill();
        mRenderer->DrawFrame(mList);
        mRenderer->EndFrame();
    }
    const SdlRenderer::Stats before = mRenderer->stats();
    // Read last before the measured frame, and compared first after it, so that neither the
    // copying of the stats nor the other checks fall inside the count.
    const std::int64_t allocations = bench::AllocationCount();
    fill();
    mRenderer->DrawFrame(mList);
    mRenderer->EndFrame();
    EXPECT_EQ(bench::AllocationCount() - allocations, 0);
    EXPECT_EQ(mRenderer->stats().spriteTextures, before.spriteTextures);
    EXPECT_EQ(mRenderer->stats().spritesRasterized, before.spritesRasterized);
    EXPECT_EQ(mRenderer->stats().textTextures, before.textTextures);
    // No new scaled draws means that every sprite is drawn from a bitmap of its exact size by now.
    EXPECT_EQ(mRenderer->stats().scaledSpriteDraws, before.scaledSpriteDraws);
}

// Every one of the 40 frames asks for a size not seen before. Rasterising each exactly would cost
// 40 bitmaps; the limit of 8 holds only if nearby sizes share one and are scaled from it.
TEST_F(SdlRendererTest, AnAnimatedSizeUsesBucketsInsteadOfRasterisingEveryFrame) {
    for (int frame = 0; frame < 40; ++frame) {
        const float size = 60.0f + frame;
        mList.Clear();
        mList.SetClearColor(Color::Black());
        mList.AddSprite(Sprite::TeleportRing, {100 - size / 2, 100 - size / 2, size, size},
                        Color::White());
        Frame(mList, 1);
    }
    // 60..99 px lies within a handful of buckets.
    EXPECT_LE(mRenderer->stats().spritesRasterized, 8);
    EXPECT_GE(mRenderer->stats().scaledSpriteDraws, 30)
        << "sizes between buckets are scaled copies";
    ExpectColor(100, 100, {0, 0, 0});
    // The last ring is 99 pixels wide, so its outer edge is about 49 from the centre and a sample
    // at 38 falls on the band. The tolerance is wide because the band is a scaled copy.
    ExpectColor(100 + 38, 100, {255, 255, 255}, 40);
}

TEST_F(SdlRendererTest, AnAnimatedColourIsModulatedAndGetsItsOwnTextureOnceItHoldsStill) {
    TextBlock label;
    label.SetText("Level 3");
    label.SetFontSize(24);
    label.SetBoxSize({200, 40});
    const auto frame = [&](const Color& color) {
        mList.Clear();
        mList.SetClearColor(Color::Black());
        mList.AddSprite(Sprite::Cell, {20, 20, 60, 60}, color);
        mList.AddText(label, {0, 120}, color);
        Frame(mList, 1);
    };
    // Two frames in white leave the tile and the line with exact white textures, from which the
    // colours that follow can be modulated.
    frame(Color::White());
    frame(Color::White());
    const SdlRenderer::Stats before = mRenderer->stats();
    for (int i = 0; i <= 20; ++i) {
        const Color color = Color::Lerp(Color::Hex(0xFF0000), Color::Hex(0x00FF00), i / 20.0f);
        frame(color);
        ExpectColor(50, 50, {Color::ToByte(color.r), Color::ToByte(color.g), 0});
    }
    EXPECT_EQ(mRenderer->stats().spriteTextures, before.spriteTextures)
        << "a colour in motion builds no texture";
    EXPECT_EQ(mRenderer->stats().textTextures, before.textTextures);
    // 21 steps with one sprite and one line each make 42 draws, so nearly all of them must have
    // been modulated.
    EXPECT_GE(mRenderer->stats().colorModDraws - before.colorModDraws, 40);

    // The loop's last step, i = 20, was already this green, so this is the second frame in a row
    // with it. That makes the colour held, and the sprite and the line each get one texture.
    frame(Color::Hex(0x00FF00));  // the final colour, held: textures of its own
    const SdlRenderer::Stats held = mRenderer->stats();
    EXPECT_EQ(held.spriteTextures, before.spriteTextures + 1);
    EXPECT_EQ(held.textTextures, before.textTextures + 1);
    frame(Color::Hex(0x00FF00));
    EXPECT_EQ(mRenderer->stats().colorModDraws, held.colorModDraws);
    ExpectColor(50, 50, {0, 255, 0});

    // A new line, then a recolour: each is rendered once, in its colour.
    label.SetText("Level 4");
    // Green and blue are each shown twice, and two textures are allowed in all. A white texture
    // made on the way for the new line would be a third.
    frame(Color::Hex(0x00FF00));
    frame(Color::Hex(0x00FF00));
    frame(Color::Hex(0x0000FF));
    frame(Color::Hex(0x0000FF));
    EXPECT_EQ(mRenderer->stats().textTextures, held.textTextures + 2);

    // Animating a line that has no white texture: the first colour, then white once.
    const int beforeAnimation = mRenderer->stats().textTextures;
    // Step 0 is still the held blue, which has its texture. The nine new colours after it may cost
    // two textures between them, not one each.
    for (int i = 0; i < 10; ++i) {
        frame(Color::Lerp(Color::Hex(0x0000FF), Color::Hex(0xFF0000), i / 10.0f));
    }
    EXPECT_EQ(mRenderer->stats().textTextures, beforeAnimation + 2);
}

TEST_F(SdlRendererTest, ASpriteReachingPastTheScreenIsDrawnAsIfWhole) {
    // The same sprite into this 200 x 200 output and into a 800 x 800 one shifted by 300:
    // where they overlap, the pixels agree, so drawing only the visible part changes nothing.
    std::unique_ptr<SdlRenderer> whole = SdlRenderer::Offscreen(800, 800);
    ASSERT_NE(whole, nullptr);
    // Position, size and angle of a sprite in the small output's coordinates. The large output
    // draws it moved by 300 both ways, a whole number of pixels, so that edges fall on the same
    // fractions of a pixel in both.
    struct Case {
        const char* what;
        Sprite sprite;
        Rect dest;
        float rotation;
    };
    const Case cases[] = {
        {"exact size, off the top left", Sprite::Block, {-90, -60, 200, 180}, 0.0f},
        {"scaled from a bucket", Sprite::TeleportRing, {-4350, -2400, 5000, 5000}, 0.0f},
        {"turned about a pivot off screen", Sprite::Arrow, {-150, 20, 300, 300}, 30.0f},
        {"entirely off screen", Sprite::Cell, {-300, 20, 250, 250}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pivot moves with the sprite. Left in place, the turned arrow would swing about
        // another point in the large output and the pictures could not match.
        const Vector2 pivot = c.dest.Center();
        const auto draw = [&](SdlRenderer& renderer, float shift, Bitmap& out) {
            DrawList list;
            list.SetClearColor(BACKGROUND);
            const Rect dest{c.dest.x + shift, c.dest.y + shift, c.dest.width, c.dest.height};
            list.Add(DrawCommand::SpriteAt(c.sprite, dest, RED.WithAlpha(0.8f))
                         .Rotated(c.rotation, {pivot.x + shift, pivot.y + shift}));
            for (int i = 0; i < 2; ++i) {
                renderer.DrawFrame(list);
                ASSERT_TRUE(renderer.ReadPixels(out));
                renderer.EndFrame();
            }
        };
        Bitmap big;
        // Taken before each case, because the cases share one renderer and earlier ones have built
        // textures.
        const int texturesBefore = mRenderer->stats().spriteTextures;
        draw(*mRenderer, 0.0f, mPixels);
        draw(*whole, 300.0f, big);
        int mismatches = 0;
        int red = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                // The background has no red and the sprite at alpha 0.8 gives about 204, so a red
                // byte above 100 marks a pixel the sprite covers.
                red += At(x, y).r > 100;
                for (int k = 0; k < 3; ++k) {
                    mismatches += std::abs(mPixels.At(x, y)[k] - big.At(x + 300, y + 300)[k]) > 2;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Two empty pictures would match too, so a sprite that reaches the screen must also show
        // enough red. Only the last case does not reach it: its right edge is at -300 + 250 = -50,
        // and there no texture may be built.
        if (c.dest.Right() > 0) {
            EXPECT_GT(red, 1000);
        } else {
            EXPECT_EQ(mRenderer->stats().spriteTextures, texturesBefore) << "nothing to build";
        }
    }
}

TEST_F(SdlRendererTest, FramesDrawnInFullAreCountedOnEveryPath) {
    mList.SetClearColor(BACKGROUND);
    mList.AddFill({10, 10, 20, 20}, RED);
    mRenderer->BeginFrame(BACKGROUND);  // drawn call by call
    mRenderer->Draw(mList);
    mRenderer->EndFrame();
    EXPECT_EQ(mRenderer->stats().fullFrames, 1);
    Frame(mList, 3);  // the first given whole has nothing to compare with
    EXPECT_EQ(mRenderer->stats().fullFrames, 2);
    // Frames two and three repeat the same list. They count as partial although nothing in them
    // changed.
    EXPECT_EQ(mRenderer->stats().partialFrames, 2);
    // Asks for one full redraw: the next frame is counted as full even though its list is the same
    // as before.
    mRenderer->DamageWholeFrame();
    Frame(mList, 1);
    EXPECT_EQ(mRenderer->stats().fullFrames, 3);
    EXPECT_EQ(mRenderer->stats().partialFrames, 2);
}

// Where nothing but the drifting specks changes, a renderer told to draw them every other frame
// holds back the frame in between (it draws and shows nothing), and then draws where the
// specks were and are; any other change is drawn at once, specks and all.
TEST_F(SdlRendererTest, AmbientChangesAloneWaitForTheirTurnAndOtherChangesDrawAtOnce) {
    const Color speck = Color::Hex(0xFFFFFF);
    // The block is an ordinary command and the speck an ambient one, so each call can change
    // either of them alone. One frame is drawn per call, because a repeat would itself count as a
    // turn.
    const auto frame = [&](float speckX, const Color& block) {
        mList.Clear();
        mList.SetClearColor(BACKGROUND);
        mList.AddFill({150, 150, 20, 20}, block);
        mList.Add(DrawCommand::Fill({speckX, 20, 10, 10}, speck).Ambient());
        Frame(mList, 1);
    };
    mRenderer->setAmbientEvery(2);
    // The first frame is drawn in full and the second is still, so the move that follows starts
    // from rest.
    frame(20, RED);
    frame(20, RED);
    // The first move after a still frame is drawn at once; the next waits.
    frame(30, RED);
    // The speck at x = 30 covers 30..40. Every later count is compared with this copy, taken just
    // after a frame that was drawn.
    const SdlRenderer::Stats drawn = mRenderer->stats();
    ExpectColor(35, 25, {255, 255, 255});
    frame(40, RED);
    EXPECT_EQ(mRenderer->stats().partialFrames, drawn.partialFrames) << "held back";
    EXPECT_EQ(mRenderer->stats().redrawnPixels, drawn.redrawnPixels);
    ExpectColor(35, 25, {255, 255, 255}, 2, "the speck where it was last drawn");
    ExpectColor(45, 25, {0, 0, 255}, 2, "not yet where it moved");
    // The list before this one had the speck at 40 but was never drawn. The area to clear must
    // therefore come from the last drawn place, 30, and not from the last list given; otherwise
    // the old speck would stay at 35.
    frame(60, RED);
    EXPECT_EQ(mRenderer->stats().partialFrames, drawn.partialFrames + 1);
    ExpectColor(35, 25, {0, 0, 255}, 2, "gone from where it was drawn");
    ExpectColor(45, 25, {0, 0, 255}, 2, "never drawn at the step between");
    ExpectColor(65, 25, {255, 255, 255}, 2, "where it is now");
    // Right after a drawn frame, a change beside the specks' is drawn at once with theirs.
    frame(80, Color::Hex(0x00FF00));
    EXPECT_EQ(mRenderer->stats().partialFrames, drawn.partialFrames + 2);
    ExpectColor(155, 155, {0, 255, 0});
    ExpectColor(85, 25, {255, 255, 255});
    // Told to draw every frame, as a window does unless asked otherwise, nothing waits.
    mRenderer->setAmbientEvery(1);
    frame(100, Color::Hex(0x00FF00));
    ExpectColor(105, 25, {255, 255, 255});
    EXPECT_EQ(mRenderer->stats().partialFrames, drawn.partialFrames + 3);
}

TEST(SdlRendererPathsTest, FadingRecolouredAndTurnedShapesDrawTheSameInPartialAndFullFrames) {
    // Sprites faded by every alpha, some recoloured every frame (drawn modulated from white),
    // over one another and over a gradient of fills, and turned rectangles at several angles
    // and alphas; on each frame a few of them change. Frames drawn only where they changed
    // must be the frames the same renderer draws in full.
    std::unique_ptr<SdlRenderer> tested = SdlRenderer::Offscreen(300, 300);
    std::unique_ptr<SdlRenderer> whole = SdlRenderer::Offscreen(300, 300);
    ASSERT_NE(tested, nullptr);
    ASSERT_NE(whole, nullptr);
    Bitmap a;
    Bitmap b;
    int differing = 0;
    for (int frame = 0; frame < 12; ++frame) {
        DrawList list;
        list.SetClearColor(BACKGROUND);
        for (int i = 0; i < 16; ++i) {
            // 16 strips of 19 pixels span 304, enough to cover the 300 pixel width. Their greys
            // differ, so a blend over the wrong background shows up as another colour.
            list.AddFill({static_cast<float>(i * 19), 0, 19, 300},
                         Color::Hex(0x101010u * static_cast<std::uint32_t>(i)));
        }
        for (int i = 0; i < 64; ++i) {
            // One column in eight moves and fades on each frame.
            const int moved = i % 8 == frame % 8 ? frame : 0;
            // Sprites are 41 wide but stand 36 apart, so neighbours overlap by about 5 pixels.
            // Redrawing one then means redrawing parts of the others in the right order.
            const float x = static_cast<float>((i % 8) * 36 + moved % 5);
            const float y = static_cast<float>((i / 8) * 36 + moved % 3);
            const float alpha = static_cast<float>((i * 4 + moved * 37) % 256) / 255.0f;
            // Even sprites keep their colour; odd ones of the column change it.
            const Color tint =
                i % 2 == 0 ? Color::Hex(0xFFAA33)
                           : Color::Hex(0x2080FFu + 0x030507u * static_cast<std::uint32_t>(moved));
            list.AddSprite(i % 3 == 0 ? Sprite::Particle : Sprite::Cell, {x, y, 41, 41},
                           tint.WithAlpha(alpha));
        }
        for (int i = 0; i < 4; ++i) {
            // One rectangle in four moves and turns on a frame, and goes back to its place on the
            // next. Both its old and its new outline have to be repaired.
            const int turned = i == frame % 4 ? frame : 0;
            const Rect r{40.0f + i * 50.0f + turned * 3.3f, 120.0f, 90.0f, 70};
            list.Add(DrawCommand::Fill(r, RED.WithAlpha(i == 0 ? 1.0f : 0.25f * i))
                         .Rotated(15.0f + 25.0f * i + turned, r.Center()));
        }
        tested->DrawFrame(list);
        // Must come before each DrawFrame: it makes this renderer redraw everything, so its
        // picture does not depend on any earlier frame.
        whole->DamageWholeFrame();
        whole->DrawFrame(list);
        ASSERT_TRUE(tested->ReadPixels(a));
        ASSERT_TRUE(whole->ReadPixels(b));
        tested->EndFrame();
        whole->EndFrame();
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                // Compares the three colour bytes exactly, with no tolerance: a partial frame has
                // to match the full one to the last bit.
                differing += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Without these counts the comparison would also pass if the tested renderer drew everything
    // in full, or if the reference drew only parts.
    EXPECT_GE(tested->stats().partialFrames, 6);
    EXPECT_EQ(whole->stats().fullFrames, 12);
    EXPECT_EQ(whole->stats().partialFrames, 0);
    EXPECT_GT(tested->stats().colorModDraws, 0);
    EXPECT_GT(tested->stats().directBlends, 100);
}

TEST(SdlWindowRendererTest, AWindowWithoutAcceleratedDriverFallsBackToSoftware) {
    // The last argument, 0, keeps a driver already chosen in the environment. It has to be set
    // before SDL's video starts, because the driver is picked then.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 120, 80, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The renderer lives in an inner block so that it is destroyed before the window it draws
        // into.
        std::unique_ptr<SdlRenderer> renderer = SdlRenderer::ForWindow(window);
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->software());
        EXPECT_EQ(renderer->tintMode(), SdlRenderer::TintMode::PreTinted);
        EXPECT_EQ(renderer->outputWidth(), 120);
        EXPECT_EQ(renderer->outputHeight(), 80);
        DrawList list;
        list.SetClearColor(BACKGROUND);
        list.AddFill({10, 10, 20, 20}, RED);
        renderer->DrawFrame(list);
        Bitmap pixels;
        ASSERT_TRUE(renderer->ReadPixels(pixels));
        renderer->EndFrame();
        EXPECT_EQ(pixels.At(15, 15)[0], 255);
        EXPECT_EQ(pixels.At(50, 50)[2], 255);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SdlWindowRendererTest, ASoftwareWindowDrawsAndShowsOnlyWhatMoved) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 120, 80, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        std::unique_ptr<SdlRenderer> renderer = SdlRenderer::ForWindow(window, true);
        ASSERT_NE(renderer, nullptr);
        Bitmap pixels;
        // The first frame has nothing to compare with, the second repeats it, and the third moves
        // the square from 10 to 60. That leaves two partial frames.
        for (const float x : {10.0f, 10.0f, 60.0f}) {
            DrawList list;
            list.SetClearColor(BACKGROUND);
            list.AddFill({x, 10, 20, 20}, RED);
            list.AddFill({0, 60, 120, 10}, Color::Hex(0x00FF00));  // still
            renderer->DrawFrame(list);
            ASSERT_TRUE(renderer->ReadPixels(pixels));
            renderer->EndFrame();
        }
        EXPECT_EQ(renderer->stats().partialFrames, 2);
        EXPECT_EQ(pixels.At(15, 15)[2], 255) << "the square's old place is cleared";
        EXPECT_EQ(pixels.At(65, 15)[0], 255) << "and it is drawn where it went";
        EXPECT_EQ(pixels.At(5, 65)[1], 255) << "what stood still is still there";
        // The square's old and new places are 20 x 20 each, 800 pixels together; the limit of 2400
        // leaves room for margins around them. Redrawing the whole 120 x 80 window would take
        // 9600.
        EXPECT_LT(renderer->stats().redrawnPixels, 2 * 40 * 30);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SdlRendererTest, SavesAnRgbPngThatReadsBackTheSame) {
    mList.SetClearColor(BACKGROUND);
    mList.AddSprite(Sprite::Block, {20, 20, 120, 120}, Color::Hex(0xFFCC00));
    Frame(mList, 1);
    // This frame is left open until EndFrame below, so that the saved file and the pixels it is
    // compared with come from the same frame.
    mRenderer->DrawFrame(mList);
    // The process id in the name keeps test runs going on at the same time from writing to one
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vorlix_render_test_" + std::to_string(getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(mRenderer->SavePng(path));
    ASSERT_TRUE(mRenderer->ReadPixels(mPixels));
    mRenderer->EndFrame();

    std::ifstream file(path, std::ios::binary);
    // Enough to reach the colour type: 8 bytes of signature, 8 of chunk length and name, and 4
    // each for width and height put the bit depth at offset 24 and the colour type at 25.
    char header[26] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    EXPECT_EQ(header[24], 8) << "bit depth";
    EXPECT_EQ(header[25], 2) << "colour type RGB, no alpha";

    Bitmap reread;
    ASSERT_TRUE(SdlPng::Load(path, reread));
    ASSERT_EQ(reread.width(), 200);
    ASSERT_EQ(reread.height(), 200);
    // The first point is on the background and the others are inside the 20..140 tile, (139, 80)
    // on its last column.
    for (auto [x, y] : {std::pair{5, 5}, {80, 40}, {80, 120}, {139, 80}}) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(reread.At(x, y)[c], mPixels.At(x, y)[c]);
        }
    }
    std::remove(path.c_str());

    // Captured only from here on, so the count covers just the save into a directory that does not
    // exist, which must return false and log one error.
    LogCapture log;
    EXPECT_FALSE(SdlPng::Save(mPixels, "/nonexistent-dir/shot.png"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace vorlix
