/*
 * Checks the sprites that are drawn by code, and two helpers concerned with their sizes. Draw
 * rasterizes a sprite into a bitmap of four bytes a pixel, alpha last, and the tests probe it at
 * chosen points, by mirroring and turning it, and, for cells, against a formula of their own.
 * Another test draws into a caller's buffer and expects the same bytes. The last two cover
 * SpriteSizing, which rounds sizes up to buckets below a limit, and DrawHistory, which tells
 * whether a key was also noted in the frame before.
 */
#include "platform/render/SpriteRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/render/DrawHistory.h"
#include "platform/render/SpriteSizing.h"

namespace vorlix {
namespace {

constexpr int SIZE = 64;

Bitmap Draw(Sprite sprite, int width = SIZE, int height = SIZE) {
    Bitmap bitmap;
    SpriteRasterizer::Rasterize(sprite, width, height, bitmap);
    return bitmap;
}

// Alpha at a point given in the sprite's units (-1..1 across the square, y down).
int AlphaAt(const Bitmap& b, float u, float v) {
    // Maps -1..1 onto the columns: 0.78 on a 64 pixel bitmap gives 56. A value of 1 would give 64,
    // one past the end, so the result is held to the last pixel; there is no such limit below -1.
    const int x = static_cast<int>((u + 1.0f) * 0.5f * b.width());
    const int y = static_cast<int>((v + 1.0f) * 0.5f * b.height());
    return b.Alpha(std::min(x, b.width() - 1), std::min(y, b.height() - 1));
}

TEST(SpriteRasterizerTest, EverySpriteHasASolidInsideAClearOutsideAndSoftEdges) {
    // Starts at 1, so the sprite with value 0 is not drawn.
    for (int i = 1; i < SPRITE_COUNT; ++i) {
        const auto sprite = static_cast<Sprite>(i);
        SCOPED_TRACE(std::string(SpriteName(sprite)));
        const Bitmap b = Draw(sprite);
        ASSERT_EQ(b.width(), SIZE);
        ASSERT_EQ(b.height(), SIZE);
        int opaque = 0;
        int partial = 0;
        bool allWhite = true;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const int a = b.Alpha(x, y);
                opaque += a == 255;
                partial += a > 0 && a < 255;
                // Clear pixels are looked at too: the colour must be white even where alpha is 0.
                allWhite = allWhite && b.At(x, y)[0] == 255 && b.At(x, y)[1] == 255 &&
                           b.At(x, y)[2] == 255;
            }
        }
        // A particle needs just one opaque pixel, as it fades from its centre; the others need
        // more than 64, a full row's worth.
        EXPECT_GT(opaque, sprite == Sprite::Particle ? 0 : SIZE) << "no solid inside";
        EXPECT_GT(partial, SIZE / 4) << "edges are not anti-aliased";
        EXPECT_EQ(b.Alpha(0, 0), 0);
        EXPECT_EQ(b.Alpha(SIZE - 1, SIZE - 1), 0);
        // White, so a tint gives the colour; only the block carries its own shading.
        EXPECT_EQ(allWhite, sprite != Sprite::Block);
    }
}

TEST(SpriteRasterizerTest, ShapesCoverWhatTheyDepict) {
    const Bitmap cell = Draw(Sprite::Cell);
    EXPECT_EQ(AlphaAt(cell, 0.0f, 0.0f), 255);
    EXPECT_EQ(cell.Alpha(0, SIZE / 2), 255) << "a tile reaches the edges of its rectangle";

    const Bitmap ring = Draw(Sprite::TeleportRing);
    EXPECT_EQ(AlphaAt(ring, 0.0f, 0.0f), 0) << "a ring is hollow";
    EXPECT_EQ(AlphaAt(ring, 0.78f, 0.0f), 255);

    const Bitmap arrow = Draw(Sprite::Arrow);
    EXPECT_EQ(AlphaAt(arrow, 0.5f, 0.0f), 255);
    EXPECT_EQ(AlphaAt(arrow, -0.5f, 0.0f), 255);
    EXPECT_EQ(AlphaAt(arrow, -0.5f, -0.4f), 0) << "the shaft is narrower than the head";
    // Column 41, row 22: nearly as far off the axis as the clear point before it, but within the
    // head.
    EXPECT_EQ(AlphaAt(arrow, 0.3f, -0.3f), 255);

    const Bitmap cross = Draw(Sprite::Incorrect);
    EXPECT_EQ(AlphaAt(cross, 0.0f, 0.0f), 255);
    EXPECT_EQ(AlphaAt(cross, 0.0f, -0.6f), 0);

    const Bitmap particle = Draw(Sprite::Particle);
    // Above the highest alpha, so the first pixel passes whatever it holds.
    int previous = 256;
    for (int x = SIZE / 2; x < SIZE; ++x) {
        EXPECT_LE(particle.Alpha(x, SIZE / 2), previous) << "a particle fades outward";
        previous = particle.Alpha(x, SIZE / 2);
    }
    EXPECT_GT(particle.Alpha(SIZE / 2, SIZE / 2), 240);

    const Bitmap block = Draw(Sprite::Block);
    EXPECT_GT(block.At(SIZE / 2, SIZE / 4)[0], block.At(SIZE / 2, SIZE * 3 / 4)[0])
        << "the highlight sits in the upper half";
}

bool Near(const Bitmap& a, int ax, int ay, const Bitmap& b, int bx, int by) {
    // One step of alpha either way is allowed, since mirrored points may round differently. Colour
    // is not compared.
    return std::abs(a.Alpha(ax, ay) - b.Alpha(bx, by)) <= 1;
}

void ExpectSymmetric(Sprite sprite, const std::function<void(int, int, int&, int&)>& map) {
    SCOPED_TRACE(std::string(SpriteName(sprite)));
    const Bitmap b = Draw(sprite);
    int mismatches = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            int mx = 0;
            int my = 0;
            map(x, y, mx, my);
            mismatches += !Near(b, x, y, b, mx, my);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SpriteRasterizerTest, SymmetricShapesAreSymmetric) {
    const auto mirrorX = [](int x, int y, int& mx, int& my) {
        // Columns pair off as 0 with 63 and 31 with 32: the axis runs between the two middle
        // columns, and no pixel is its own mirror image.
        mx = SIZE - 1 - x;
        my = y;
    };
    const auto mirrorY = [](int x, int y, int& mx, int& my) {
        mx = x;
        my = SIZE - 1 - y;
    };
    const auto quarterTurn = [](int x, int y, int& mx, int& my) {
        // Pixel 0,0 goes to 63,0 and from there to 63,63. A shape that passes both this and
        // mirrorX is also symmetric top to bottom, so mirrorY is not run for it.
        mx = SIZE - 1 - y;
        my = x;
    };
    for (Sprite s : {Sprite::Cell, Sprite::TeleportRing, Sprite::Incorrect, Sprite::Particle}) {
        ExpectSymmetric(s, quarterTurn);
        ExpectSymmetric(s, mirrorX);
    }
    for (Sprite s :
         {Sprite::Arrow, Sprite::ChevronRight, Sprite::SoundOn, Sprite::SoundOff, Sprite::Share}) {
        ExpectSymmetric(s, mirrorY);
    }
    for (Sprite s : {Sprite::Hints, Sprite::HintsOn, Sprite::SignIn}) {
        ExpectSymmetric(s, mirrorX);
    }

    const Bitmap left = Draw(Sprite::ChevronLeft);
    const Bitmap right = Draw(Sprite::ChevronRight);
    int mismatches = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            mismatches += !Near(left, x, y, right, SIZE - 1 - x, y);
        }
    }
    EXPECT_EQ(mismatches, 0) << "the left chevron mirrors the right one";
}

TEST(SpriteRasterizerTest, TilesStretchToTheirRectangleAndIconsKeepTheirShape) {
    const Bitmap wideCell = Draw(Sprite::Cell, 100, 40);
    EXPECT_EQ(wideCell.Alpha(2, 20), 255);
    EXPECT_EQ(wideCell.Alpha(97, 20), 255);

    const Bitmap wideRing = Draw(Sprite::TeleportRing, 100, 40);
    // The largest square in 100 x 40 spans columns 30 to 69, so column 5 lies outside the icon.
    // The centre of column 65 is 15.5 pixels from the middle, 0.775 of the half side, where the
    // ring is solid.
    EXPECT_EQ(wideRing.Alpha(5, 20), 0) << "an icon is centred in the largest square";
    EXPECT_EQ(wideRing.Alpha(50, 20), 0);
    EXPECT_EQ(wideRing.Alpha(50 + 15, 20), 255);

    // A side of zero is accepted and gives an empty bitmap.
    const Bitmap empty = Draw(Sprite::Cell, 0, 10);
    EXPECT_TRUE(empty.empty());
}

// A cell's alpha at a pixel, computed on its own: the coverage of its centre by a box with
// corners rounded by 0.18 of the shorter side.
int CellAlpha(int x, int y, int width, int height) {
    const float hx = static_cast<float>(width) * 0.5f;
    const float hy = static_cast<float>(height) * 0.5f;
    const float radius = std::min(static_cast<float>(width), static_cast<float>(height)) * 0.18f;
    // How far the pixel's centre lies past the start of the rounded corner on this axis, negative
    // along the straight part. In a 100 x 100 cell the radius is 18, and pixel 0,50 gets qx = 17.5
    // and qy = -31.5.
    const float qx = std::abs(static_cast<float>(x) + 0.5f - hx) - hx + radius;
    const float qy = std::abs(static_cast<float>(y) + 0.5f - hy) - hy + radius;
    const float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                                    std::max(qy, 0.0f) * std::max(qy, 0.0f));
    // Negative inside the shape, positive outside. For that pixel it is 17.5 - 18 = -0.5, which is
    // full coverage; pixel 0,0 gets 24.75 - 18 = 6.75 and stays clear. Coverage falls from 1 to 0
    // as the distance goes from -0.5 to 0.5.
    const float distance = outside + std::min(std::max(qx, qy), 0.0f) - radius;
    return static_cast<int>(std::lround(std::clamp(0.5f - distance, 0.0f, 1.0f) * 255.0f));
}

TEST(SpriteRasterizerTest, ACellIsItsRoundedBoxAtEveryPixelAtAnySize) {
    // Tiny ones (corners under half a pixel), odd and even sides, wide and tall, a card.
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {4, 4}, {17, 40}, {40, 17},
                            {101, 100}, {577, 577}, {865, 1454}, {1454, 865}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bitmap cell = Draw(Sprite::Cell, width, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* px = cell.At(x, y);
                // The alpha must match exactly, without the one step that Near allows, so a change
                // in how the rasterizer rounds shows up here.
                wrong += px[0] != 255 || px[1] != 255 || px[2] != 255 ||
                         px[3] != CellAlpha(x, y, width, height);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SpriteRasterizerTest, RowsApartInALargerBufferHoldTheBitmapsPixelsAndNothingElseChanges) {
    // A locked texture's rows: wider than the sprite, with bytes past each row that are not
    // its own. Both the rounded fill and the per-pixel loop are drawn so.
    constexpr int WIDTH = 37;
    constexpr int HEIGHT = 23;
    constexpr int PITCH = 48 * 4;
    constexpr std::uint8_t UNTOUCHED = 0xAB;
    for (int index = 1; index < SPRITE_COUNT; ++index) {
        const auto sprite = static_cast<Sprite>(index);
        SCOPED_TRACE(std::string(SpriteName(sprite)));
        // Filled beforehand, so clear pixels have to be written as well: one left alone would keep
        // 0xAB and differ from the bitmap's.
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(PITCH) * HEIGHT, UNTOUCHED);
        SpriteRasterizer::Rasterize(sprite, WIDTH, HEIGHT, rows.data(), PITCH);
        const Bitmap bitmap = Draw(sprite, WIDTH, HEIGHT);
        int wrong = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            const std::uint8_t* row = rows.data() + static_cast<std::ptrdiff_t>(y) * PITCH;
            wrong += std::memcmp(row, bitmap.At(0, y), WIDTH * 4) != 0;
            // Each row owns 148 of its 192 bytes, and the 44 after them must all still be 0xAB.
            wrong += std::count(row + WIDTH * 4, row + PITCH, UNTOUCHED) != PITCH - WIDTH * 4;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SpriteSizingTest, BucketsAreExactWhenSmallThenCloseGeometricSteps) {
    for (int s = 1; s <= 16; ++s) {
        EXPECT_EQ(SpriteSizing::Bucket(s), s);
    }
    int previous = 16;
    for (int s = 17; s <= SpriteSizing::MAX_SIZE; ++s) {
        const int bucket = SpriteSizing::Bucket(s);
        ASSERT_GE(bucket, s);
        // A bucket may exceed the size by a tenth, rounded up: for 17 that allows 19.
        EXPECT_LE(bucket, std::ceil(s * 1.1)) << s;
        EXPECT_GE(bucket, previous);
        previous = bucket;
    }
    // Sizes outside the range are brought to its ends rather than refused.
    EXPECT_EQ(SpriteSizing::Bucket(5000), SpriteSizing::MAX_SIZE);
    EXPECT_EQ(SpriteSizing::Bucket(0), 1);

    int w = 0;
    int h = 0;
    SpriteSizing::BucketSize(120, 60, w, h);
    EXPECT_EQ(w, SpriteSizing::Bucket(120));
    // The height follows the width's bucket, so the 2 to 1 shape is kept to within a pixel.
    EXPECT_NEAR(h, w / 2, 1);
}

TEST(SpriteSizingTest, DrawHistoryCallsASizeSteadyOnlyOnConsecutiveFrames) {
    DrawHistory history;
    EXPECT_FALSE(history.Note(7, 1));
    EXPECT_FALSE(history.Note(7, 1)) << "twice in one frame is not steady";
    EXPECT_TRUE(history.Note(7, 2));
    // Asking again within frame 2 must not lose the answer that frame 1 gave.
    EXPECT_TRUE(history.Note(7, 2));
    EXPECT_FALSE(history.Note(7, 4)) << "a gap of a frame starts over";
    EXPECT_FALSE(history.Note(8, 5));

    // Many keys live at once, differing only in high bits as sprite size keys do: every
    // one is remembered, none pushes another out.
    DrawHistory crowded;
    int steady = 0;
    for (std::uint64_t frame = 1; frame <= 3; ++frame) {
        // Cleared for each frame, so the final count is that of frame 3 alone.
        steady = 0;
        for (std::uint64_t size = 1; size <= 400; ++size) {
            // The low 32 bits of each key are zero, so a table indexed by low bits alone would put
            // all 400 in one slot. Sizes up to 400 take nine bits, so the two shifted parts do not
            // overlap and the keys stay distinct.
            steady += crowded.Note((size << 44) | (size << 32), frame);
        }
    }
    EXPECT_EQ(steady, 400);
}

}  // namespace
}  // namespace vorlix
