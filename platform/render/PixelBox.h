/*
 * Set operations on integer pixel rectangles, where a box without width or height is empty
 * wherever its corners lie.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace vorlix {

// A rectangle of whole pixels, half open: [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    constexpr bool operator==(const PixelBox&) const = default;
    constexpr bool Empty() const { return x1 <= x0 || y1 <= y0; }
    constexpr bool Overlaps(const PixelBox& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    constexpr bool Holds(const PixelBox& o) const {
        return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
    }
    // An empty operand still counts by its corners, so a default box stretches the result to take
    // in (0, 0).
    constexpr PixelBox United(const PixelBox& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    // Boxes with a gap between them give a reversed span, which Empty reports: [0, 4) and [6, 9)
    // give [6, 4).
    constexpr PixelBox Intersected(const PixelBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    // Widened before the product, so 50000 x 50000 doesn't overflow int.
    constexpr std::int64_t Area() const {
        return Empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0);
    }
};

}  // namespace vorlix
