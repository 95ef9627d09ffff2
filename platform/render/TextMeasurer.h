#pragma once

#include <string_view>

#include "platform/render/Font.h"

namespace vorlix {

// What text layout needs to know about fonts. The SDL back end measures with the same
// shaping it draws with, so laid-out positions match the drawn glyphs.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    virtual FontMetrics Metrics(FontId font, int pixelSize) = 0;
    // The advance width of a run of UTF-8 text on one line, kerning included.
    virtual float Width(FontId font, int pixelSize, std::string_view utf8) = 0;
};

}  // namespace vorlix
