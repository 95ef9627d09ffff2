#pragma once

#include <cstdint>

namespace vorlix {

// Where a block of text sits in its box: vertical part first, as in "top left".
enum class TextAnchor : std::uint8_t {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};

// 0 for left (top), 0.5 for centre (middle), 1 for right (bottom).
constexpr float HorizontalFactor(TextAnchor anchor) {
    return static_cast<float>(static_cast<int>(anchor) % 3) * 0.5f;
}
constexpr float VerticalFactor(TextAnchor anchor) {
    return static_cast<float>(static_cast<int>(anchor) / 3) * 0.5f;
}

}  // namespace vorlix
