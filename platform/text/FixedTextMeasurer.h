#pragma once

#include "platform/text/TextMeasurer.h"
#include "platform/base/Utf8.h"

namespace vorlix {

// Measures every code point as the same width: text layout without fonts, for tests of
// code that lays out text and for back ends that have no font.
class FixedTextMeasurer : public TextMeasurer {
public:
    explicit FixedTextMeasurer(float advancePerEm = 0.5f) : mAdvance(advancePerEm) {}

    FontMetrics Metrics(FontId, int pixelSize) override {
        const float size = static_cast<float>(pixelSize);
        return {size * 0.8f, size * 0.2f, size * 1.2f};
    }
    float Width(FontId, int pixelSize, std::string_view utf8) override {
        std::size_t offset = 0;
        int count = 0;
        while (offset < utf8.size()) {
            DecodeUtf8(utf8, offset);
            ++count;
        }
        return static_cast<float>(count) * mAdvance * static_cast<float>(pixelSize);
    }

private:
    float mAdvance;
};

}  // namespace vorlix
