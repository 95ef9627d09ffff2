#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/Font.h"

namespace vorlix {

// What text layout needs to know about fonts. The SDL back end measures with the same
// shaping it draws with, so laid-out positions match the drawn glyphs.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    virtual FontMetrics Metrics(FontId font, int pixelSize) = 0;
    // The advance width of a run of UTF-8 text on one line, kerning included.
    virtual float Width(FontId font, int pixelSize, std::string_view utf8) = 0;

    // The face that draws a run of `script` (an ISO 15924 tag such as "Arab") in the
    // direction given, for a text set in `font`; `sample` is the run's first character.
    // Shaped with that script and direction. A measurer without such faces uses `font`.
    virtual FontId FaceFor(FontId font, std::string_view script, bool rightToLeft,
                           std::uint32_t sample) {
        (void)script;
        (void)rightToLeft;
        (void)sample;
        return font;
    }
    // Whether `face` has a glyph for `codePoint`.
    virtual bool Covers(FontId face, std::uint32_t codePoint) {
        (void)face;
        (void)codePoint;
        return true;
    }
};

}  // namespace vorlix
