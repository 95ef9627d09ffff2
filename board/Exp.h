#pragma once

#include <algorithm>
#include <cmath>

namespace vorlix {

// Exponential ease-out; t is clamped to [0, 1]. It never reaches exactly 1 (1 - 1/1024 at t = 1).
class Exp {
public:
    static float easeOut(float t) {
        const float c = std::clamp(t, 0.0f, 1.0f);
        return 1.0f - std::exp2(-10.0f * c);
    }
};

}  // namespace vorlix
