#include "board/ColorUtils.h"

#include <algorithm>

#include "platform/base/Random.h"

namespace vorlix {

Color ColorUtils::RandomizeColor(Color color, float deviation) {
    // A NaN deviation counts as none.
    const float d = deviation >= 0.0f ? std::min(deviation, 1.0f) : 0.0f;
    const float v = -d + 2.0f * d * Random::Shared().Value();
    return {color.r + v, color.g + v, color.b + v, color.a};
}

}  // namespace vorlix
