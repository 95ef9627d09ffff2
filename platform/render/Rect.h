#pragma once

#include "platform/base/Vector2.h"

namespace vorlix {

// An axis-aligned rectangle in float pixels: (x, y) is the corner with the smallest
// coordinates. At the drawing level y grows downward, so that is the top-left corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    constexpr bool operator==(const Rect&) const = default;

    constexpr float Right() const { return x + width; }
    constexpr float Bottom() const { return y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Empty() const { return width <= 0.0f || height <= 0.0f; }
    // Half-open, so rectangles that share an edge never both contain a point.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    // The part of this rectangle that `fraction` (a rectangle in 0..1 of this one) names.
    constexpr Rect Sub(const Rect& fraction) const {
        return {x + fraction.x * width, y + fraction.y * height, fraction.width * width,
                fraction.height * height};
    }
};

}  // namespace vorlix
