#pragma once

#include <cstdint>

#include "platform/base/Random.h"

namespace vorlix {

class Math {
public:
    static constexpr std::int32_t Abs(std::int32_t value) { return value < 0 ? -value : value; }
    static constexpr float Sqr(float value) { return value * value; }
    // A chance test on the shared generator. Certain outcomes (p <= 0, p >= 1) draw nothing;
    // every other test consumes exactly one float draw, which reproducible levels rely on.
    static bool Random(float probability) {
        if (probability <= 0.0f) {
            return false;
        }
        if (probability >= 1.0f) {
            return true;
        }
        return probability > vorlix::Random::Shared().Value();
    }
};

}  // namespace vorlix
