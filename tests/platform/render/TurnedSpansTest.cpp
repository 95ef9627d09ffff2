#include "platform/render/TurnedSpans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorlix {
namespace {

// How many times the spans cover each pixel of a width x height grid at (0, 0).
std::vector<int> Coverage(const std::vector<PixelBox>& spans, int width, int height) {
    std::vector<int> count(static_cast<std::size_t>(width) * height, 0);
    for (const PixelBox& span : spans) {
        for (int y = std::max(span.y0, 0); y < std::min(span.y1, height); ++y) {
            for (int x = std::max(span.x0, 0); x < std::min(span.x1, width); ++x) {
                ++count[static_cast<std::size_t>(y) * width + x];
            }
        }
    }
    return count;
}

// The rule, pixel by pixel: is the centre of (x, y) in the triangle, in half pixels?
bool InTriangle(std::int64_t (&t)[3][2], int x, int y) {
    const auto cross = [](const std::int64_t* u, const std::int64_t* v, std::int64_t px,
                          std::int64_t py) {
        return (v[0] - u[0]) * (py - u[1]) - (v[1] - u[1]) * (px - u[0]);
    };
    std::int64_t p[3][2] = {{t[0][0], t[0][1]}, {t[1][0], t[1][1]}, {t[2][0], t[2][1]}};
    const std::int64_t area = cross(p[0], p[1], p[2][0], p[2][1]);
    if (area == 0) {
        return false;
    }
    if (area < 0) {  // wound the other way: the inside is where every edge's cross is > 0
        std::swap(p[1], p[2]);
    }
    for (int i = 0; i < 3; ++i) {
        const std::int64_t* u = p[i];
        const std::int64_t* v = p[(i + 1) % 3];
        const std::int64_t e = cross(u, v, 2 * x + 1, 2 * y + 1);
        // On the edge: a top edge (level, inside below) or a left one (inside to its right).
        const bool topLeft = (u[1] == v[1] && v[0] > u[0]) || v[1] < u[1];
        if (e < 0 || (e == 0 && !topLeft)) {
            return false;
        }
    }
    return true;
}

bool Covered(const float (&corners)[8], int x, int y) {
    std::int64_t p[4][2];
    for (int i = 0; i < 4; ++i) {
        p[i][0] = 2 * std::int64_t{static_cast<int>(corners[2 * i])};
        p[i][1] = 2 * std::int64_t{static_cast<int>(corners[2 * i + 1])};
    }
    std::int64_t first[3][2] = {{p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}};
    std::int64_t second[3][2] = {{p[0][0], p[0][1]}, {p[2][0], p[2][1]}, {p[3][0], p[3][1]}};
    return InTriangle(first, x, y) || InTriangle(second, x, y);
}

// A w x h rectangle at (x, y) turned by `degrees` about its centre.
void Turned(float x, float y, float w, float h, float degrees, float (&corners)[8]) {
    const float cx = x + w / 2;
    const float cy = y + h / 2;
    const float cs = std::cos(degrees * 3.14159265f / 180);
    const float sn = std::sin(degrees * 3.14159265f / 180);
    const float points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) {
        const float dx = points[i][0] - cx;
        const float dy = points[i][1] - cy;
        corners[2 * i] = cx + dx * cs - dy * sn;
        corners[2 * i + 1] = cy + dx * sn + dy * cs;
    }
}

TEST(TurnedSpansTest, SpansCoverExactlyThePixelsTheRuleNamesOnceEach) {
    // Turned every way, large and down to a pixel or two, at fractional places, partly off
    // the grid's top left (negative corners) and cut by a clip box.
    constexpr int SIZE = 64;
    const struct {
        float x, y, w, h, degrees;
    } CASES[] = {{10, 12, 30, 20, 15},    {10.4f, 12.7f, 30, 20, 45}, {5, 5, 40, 3, 80},
                 {20, 20, 1.5f, 1.2f, 30}, {30, 30, 2, 9, 135},       {-10, -6, 40, 30, 20},
                 {8, 8, 40, 40, 90},       {8.5f, 8.5f, 40, 40, 0},   {0, 0, 0.6f, 50, 60},
                 {-30, 40, 50, 30, -37}};
    for (const PixelBox clip : {PixelBox{0, 0, SIZE, SIZE}, PixelBox{13, 9, 41, 37}}) {
        for (const auto& c : CASES) {
            SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h
                                              << " at " << c.degrees << " in " << clip.x0);
            float corners[8];
            Turned(c.x, c.y, c.w, c.h, c.degrees, corners);
            std::vector<PixelBox> spans;
            TurnedSpans::Find(corners, clip, spans);
            const std::vector<int> count = Coverage(spans, SIZE, SIZE);
            int wrong = 0;
            for (int y = 0; y < SIZE; ++y) {
                for (int x = 0; x < SIZE; ++x) {
                    const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
                    const int expected = inside && Covered(corners, x, y) ? 1 : 0;
                    wrong += count[static_cast<std::size_t>(y) * SIZE + x] != expected;
                }
            }
            EXPECT_EQ(wrong, 0);
            for (const PixelBox& span : spans) {
                EXPECT_TRUE(clip.Holds(span));
            }
        }
    }
}

TEST(TurnedSpansTest, TurnedSquaresSharingCornersCoverEachPixelOnce) {
    // A grid of squares turned together (as the fold's squares are), their corners shared:
    // the pixels along shared edges are covered once, with no gaps, inside the grid.
    constexpr int SIZE = 160;
    constexpr int CELLS = 5;
    const float degrees = 23.0f;
    const float cs = std::cos(degrees * 3.14159265f / 180);
    const float sn = std::sin(degrees * 3.14159265f / 180);
    const auto point = [&](float i, float j, float* out) {
        const float dx = i * 17.3f - 40;
        const float dy = j * 17.3f - 40;
        out[0] = 80 + dx * cs - dy * sn;
        out[1] = 80 + dx * sn + dy * cs;
    };
    std::vector<PixelBox> spans;
    for (int i = 0; i < CELLS; ++i) {
        for (int j = 0; j < CELLS; ++j) {
            float corners[8];
            const float fi = static_cast<float>(i);
            const float fj = static_cast<float>(j);
            point(fi, fj, corners);
            point(fi + 1, fj, corners + 2);
            point(fi + 1, fj + 1, corners + 4);
            point(fi, fj + 1, corners + 6);
            TurnedSpans::Find(corners, {0, 0, SIZE, SIZE}, spans);
        }
    }
    // Inside the grid, away from its outer edges (whose corners are not all shared).
    float inner[8];
    const float lo = 0.2f;
    const float hi = CELLS - 0.2f;
    point(lo, lo, inner);
    point(hi, lo, inner + 2);
    point(hi, hi, inner + 4);
    point(lo, hi, inner + 6);
    const std::vector<int> count = Coverage(spans, SIZE, SIZE);
    int twice = 0;
    int gaps = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const int n = count[static_cast<std::size_t>(y) * SIZE + x];
            twice += n > 1;
            gaps += n == 0 && Covered(inner, x, y);
        }
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(gaps, 0);
}

TEST(TurnedSpansTest, AnUnturnedRectangleIsOneBoxOfItsOwnPixels) {
    const float corners[8] = {2.7f, 3.2f, 9.9f, 3.2f, 9.9f, 8.5f, 2.7f, 8.5f};
    std::vector<PixelBox> spans;
    TurnedSpans::Find(corners, {0, 0, 20, 20}, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], (PixelBox{2, 3, 9, 8})) << "corners on whole pixels, toward zero";
    spans.clear();
    TurnedSpans::Find(corners, {4, 0, 20, 5}, spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0], (PixelBox{4, 3, 9, 5}));
    spans.clear();
    const float flat[8] = {2, 3, 9, 3, 9, 3.9f, 2, 3.9f};
    TurnedSpans::Find(flat, {0, 0, 20, 20}, spans);
    EXPECT_TRUE(spans.empty()) << "no area once on whole pixels";
}

}  // namespace
}  // namespace vorlix
