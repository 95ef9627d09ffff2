#pragma once

#include "platform/base/Color.h"

namespace vorlix {

class ColorUtils {
public:
    // Lightens or darkens by one offset drawn from [-deviation, deviation] (deviation clamped
    // to [0, 1]); hue and alpha are kept. Always takes exactly one draw of the shared generator.
    static Color RandomizeColor(Color color, float deviation);
};

}  // namespace vorlix
