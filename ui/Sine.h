#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlix {

// Sine easing curves; t is clamped to [0, 1], so both give 0 at t <= 0 and 1 at t >= 1.
class Sine {
public:
    // Starts slowly, ends at full speed.
    static float easeIn(float t) {
        const float c = std::clamp(t, 0.0f, 1.0f);
        return 1.0f - std::cos(c * std::numbers::pi_v<float> * 0.5f);
    }
    // Starts at full speed, ends slowly.
    static float easeOut(float t) {
        const float c = std::clamp(t, 0.0f, 1.0f);
        return std::sin(c * std::numbers::pi_v<float> * 0.5f);
    }
};

}  // namespace vorlix
