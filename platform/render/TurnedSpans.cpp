#include "platform/render/TurnedSpans.h"

#include <algorithm>
#include <cstdint>

namespace vorlix {
namespace {

// A corner in half pixels (whole pixels times two), so that a pixel's centre is odd: every
// test below is exact.
struct HalfPixel {
    std::int64_t x;
    std::int64_t y;
};

std::int64_t Cross(HalfPixel a, HalfPixel b, std::int64_t cx, std::int64_t cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// Whether the edge a -> b of a triangle of this winding owns the centres that lie on it.
bool IsTopLeft(HalfPixel a, HalfPixel b, bool clockwise) {
    if (clockwise) {
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    }
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// A triangle with what every row asks of it worked out once.
struct Triangle {
    HalfPixel t[3];
    bool clockwise;
    int top;     // the rows its centres can lie in: [top, bottom)
    int bottom;
};

Triangle MakeTriangle(HalfPixel a, HalfPixel b, HalfPixel c) {
    const std::int64_t area = Cross(a, b, c.x, c.y);
    if (area == 0) {
        return {{a, b, c}, true, 0, 0};  // covers nothing
    }
    return {{a, b, c},
            area > 0,
            static_cast<int>(std::min({a.y, b.y, c.y}) / 2),
            static_cast<int>(std::max({a.y, b.y, c.y}) / 2)};
}

// The columns [x0, x1) of row `y` within [lo, hi) whose centres lie in the triangle; false
// when there are none. Each edge bounds the row on one side (or holds all or nothing of it).
bool TriangleRow(const Triangle& triangle, int y, int lo, int hi, int& x0, int& x1) {
    if (y < triangle.top || y >= triangle.bottom) {
        return false;
    }
    const HalfPixel(&t)[3] = triangle.t;
    const std::int64_t sign = triangle.clockwise ? 1 : -1;
    std::int64_t from = lo;
    std::int64_t to = hi;
    const std::int64_t cy = 2 * std::int64_t{y} + 1;
    const int edges[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (const auto& edge : edges) {
        const HalfPixel a = t[edge[0]];
        const HalfPixel b = t[edge[1]];
        const std::int64_t bias = IsTopLeft(a, b, triangle.clockwise) ? 0 : -1;
        // The centre of column x passes when base + step * x >= 0.
        const std::int64_t base = sign * Cross(a, b, 1, cy) + bias;
        const std::int64_t step = sign * -2 * (b.y - a.y);
        if (step == 0) {
            if (base < 0) {
                return false;
            }
        } else if (step > 0) {
            from = std::max(from, -FloorDiv(base, step));  // ceil(-base / step)
        } else {
            to = std::min(to, FloorDiv(base, -step) + 1);
        }
    }
    if (to <= from) {
        return false;
    }
    x0 = static_cast<int>(from);
    x1 = static_cast<int>(to);
    return true;
}

}  // namespace

void TurnedSpans::Find(const float (&corners)[8], const PixelBox& clip,
                       std::vector<PixelBox>& out) {
    HalfPixel p[4];
    int top = clip.y1;
    int bottom = clip.y0;
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int>(corners[2 * i]);
        const int y = static_cast<int>(corners[2 * i + 1]);
        p[i] = {std::int64_t{x} * 2, std::int64_t{y} * 2};
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // No centre lies above the highest corner or below the lowest.
    top = std::max(top, clip.y0);
    bottom = std::min(bottom, clip.y1);
    const Triangle first = MakeTriangle(p[0], p[1], p[2]);
    const Triangle second = MakeTriangle(p[0], p[2], p[3]);
    bool lastJoinable = false;
    for (int y = top; y < bottom; ++y) {
        int a0 = 0;
        int a1 = 0;
        int b0 = 0;
        int b1 = 0;
        const bool a = TriangleRow(first, y, clip.x0, clip.x1, a0, a1);
        const bool b = TriangleRow(second, y, clip.x0, clip.x1, b0, b1);
        PixelBox spans[2];
        int count = 0;
        if (a && b && (a1 == b0 || b1 == a0)) {
            spans[count++] = {std::min(a0, b0), y, std::max(a1, b1), y + 1};
        } else {
            if (a) {
                spans[count++] = {a0, y, a1, y + 1};
            }
            if (b) {
                spans[count++] = {b0, y, b1, y + 1};
            }
        }
        if (count == 1 && lastJoinable) {
            PixelBox& last = out.back();
            if (last.x0 == spans[0].x0 && last.x1 == spans[0].x1 && last.y1 == y) {
                ++last.y1;
                continue;
            }
        }
        for (int i = 0; i < count; ++i) {
            out.push_back(spans[i]);
        }
        lastJoinable = count == 1;
    }
}

}  // namespace vorlix
