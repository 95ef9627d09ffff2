#pragma once

#include <cstdint>

namespace vorlix {

// A font face registered with the text back end. The two faces every back end provides:
using FontId = std::uint16_t;
constexpr FontId FONT_REGULAR = 0;
constexpr FontId FONT_BOLD = 1;

// Faces asked for by weight and by the script they are chosen for first, found among the
// installed fonts by the back end. A text set in such a face is drawn in runs: each run of
// another script takes that script's face at the same weight, so Latin words in an Arabic
// sentence, or digits in Hindi, are drawn by a face that has them. The script decides which
// regional forms Han characters take (Chinese, Japanese or Korean).
enum class FontWeight : std::uint8_t { Light, Regular, Medium, Semibold, Bold };
enum class FontScript : std::uint8_t { Any, Arabic, Devanagari, Thai, Korean, Chinese, Japanese };

constexpr FontId FONT_STYLE_BASE = 0x4000;

constexpr FontId StyledFont(FontScript script, FontWeight weight) {
    return static_cast<FontId>(FONT_STYLE_BASE | (static_cast<unsigned>(script) << 4) |
                               static_cast<unsigned>(weight));
}
constexpr bool IsStyledFont(FontId font) {
    return (font & FONT_STYLE_BASE) != 0;
}
constexpr FontScript StyledFontScript(FontId font) {
    return IsStyledFont(font) ? static_cast<FontScript>((font >> 4) & 0xF) : FontScript::Any;
}
constexpr FontWeight StyledFontWeight(FontId font) {
    if (!IsStyledFont(font)) {
        return font == FONT_BOLD ? FontWeight::Bold : FontWeight::Regular;
    }
    return static_cast<FontWeight>(font & 0xF);
}

// Vertical metrics of a face at one pixel size, in pixels.
struct FontMetrics {
    float ascent = 0.0f;      // baseline to the top of the tallest glyphs
    float descent = 0.0f;     // baseline to the bottom of the lowest glyphs, positive
    float lineHeight = 0.0f;  // recommended distance between baselines
};

}  // namespace vorlix
