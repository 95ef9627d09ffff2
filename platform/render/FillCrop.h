#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/render/Rect.h"

namespace vorlix {

enum class FillMethod : std::uint8_t { Horizontal, Vertical };
// The edge a partly drawn image grows from, as seen on screen.
enum class FillOrigin : std::uint8_t { Left, Right, Bottom, Top };

// The part of an image that a fill amount keeps, as a rectangle in 0..1 of the image with
// y down. The same fraction crops the sprite and its destination, so the kept part is
// drawn unscaled. An origin that does not belong to the method (Left for Vertical) counts
// as the method's first edge (Bottom, or Left).
constexpr Rect FillCrop(FillMethod method, FillOrigin origin, float amount) {
    const float a = std::clamp(amount, 0.0f, 1.0f);
    if (method == FillMethod::Horizontal) {
        return origin == FillOrigin::Right ? Rect(1.0f - a, 0.0f, a, 1.0f)
                                           : Rect(0.0f, 0.0f, a, 1.0f);
    }
    return origin == FillOrigin::Top ? Rect(0.0f, 0.0f, 1.0f, a) : Rect(0.0f, 1.0f - a, 1.0f, a);
}

constexpr Rect FULL_CROP{0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace vorlix
