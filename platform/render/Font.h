#pragma once

#include <cstdint>

namespace vorlix {

// A font face registered with the text back end. The two faces every back end provides:
using FontId = std::uint16_t;
constexpr FontId FONT_REGULAR = 0;
constexpr FontId FONT_BOLD = 1;

// Vertical metrics of a face at one pixel size, in pixels.
struct FontMetrics {
    float ascent = 0.0f;      // baseline to the top of the tallest glyphs
    float descent = 0.0f;     // baseline to the bottom of the lowest glyphs, positive
    float lineHeight = 0.0f;  // recommended distance between baselines
};

}  // namespace vorlix
