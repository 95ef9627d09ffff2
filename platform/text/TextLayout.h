#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/Vector2.h"
#include "platform/text/Font.h"
#include "platform/text/TextAnchor.h"
#include "platform/text/TextMeasurer.h"
#include "platform/text/TextAnalysis.h"

namespace vorlix {

// How a text is set. Sizes and the box are in pixels.
struct TextSettings {
    FontId font = FONT_REGULAR;
    int fontSize = 32;
    TextAnchor alignment = TextAnchor::TopLeft;
    float lineSpacing = 1.0f;  // multiplies the font's line height
    // Break lines where the language allows (between words; between the words of Thai;
    // between CJK characters) to stay within the box width.
    bool wrap = false;
    // With wrap: lines as even as they can be, in as few lines as the box width allows (no
    // last word left alone on its line).
    bool balance = false;
    // Picks the largest size in [minSize, maxSize] at which the text fits the box (no word
    // broken, no line wider, all lines within its height); minSize when none fits.
    bool autoSize = false;
    int minSize = 10;
    int maxSize = 40;
    Vector2 box;

    bool operator==(const TextSettings&) const = default;
};

// One code point of the source text. Positions are relative to the box's top-left corner,
// y down: (x, y) is where the character's cell starts on its line's top edge, in reading
// order (its right edge in a right-to-left run). Characters that are not drawn (line
// breaks, spaces where a line was wrapped) sit at the end of the line they close, with no
// advance.
struct TextCharInfo {
    float x = 0.0f;
    float y = 0.0f;
    float advance = 0.0f;
    int line = 0;
};

// A piece of a line drawn with one face in one direction: a script run of the line, cut
// where the bidirectional level changes. Runs are kept in visual order, left to right.
struct TextRunInfo {
    std::uint32_t byteBegin = 0;  // logical range of the source text
    std::uint32_t byteEnd = 0;
    FontId face = FONT_REGULAR;  // shaped with its script and direction
    bool rightToLeft = false;
    float x = 0.0f;  // left edge, from the line's left edge
    float width = 0.0f;
};

struct TextLineInfo {
    int firstChar = 0;  // index into the laid-out characters
    int charCount = 0;
    int firstRun = 0;  // index into the runs
    int runCount = 0;
    std::uint32_t byteBegin = 0;  // the drawn part of the source text
    std::uint32_t byteEnd = 0;
    float x = 0.0f;  // left edge of the drawn part
    float y = 0.0f;  // top of the line
    float width = 0.0f;
    float height = 0.0f;    // ascent + descent of the font at the laid-out size
    float baseline = 0.0f;  // y of the baseline
};

struct TextLayout {
    int fontSize = 0;  // the size used (after auto-size)
    FontMetrics metrics;
    std::vector<TextLineInfo> lines;
    std::vector<TextCharInfo> characters;
    std::vector<TextRunInfo> runs;
    Vector2 extent;  // widest line and total height
    bool fits = true;

    // The layouter's working storage, kept so that laying out again reuses it.
    struct Work {
        struct Paragraph {
            std::uint32_t begin = 0;
            std::uint32_t end = 0;
            std::uint32_t firstItem = 0;
            std::uint32_t itemCount = 0;
            std::uint32_t firstBreak = 0;
            std::uint32_t breakCount = 0;
        };
        std::vector<Paragraph> paragraphs;
        std::vector<TextItem> items;
        std::vector<FontId> faces;  // one per item
        std::vector<std::uint32_t> breaks;
        std::vector<std::uint32_t> lineParagraph;  // one per line
        std::vector<TextItem> scratchItems;
        std::vector<std::uint32_t> scratchBreaks;
        std::vector<std::uint8_t> levels;
        std::vector<int> order;
        std::vector<TextRunInfo> lineRuns;
    } work;
};

// Breaks, sizes and aligns text, in runs of one script and one direction each, placed in
// the visual order of the Unicode bidirectional algorithm. Reuses the vectors of `out`.
class TextLayouter {
public:
    static void Layout(std::string_view text, const TextSettings& settings, TextMeasurer& measurer,
                       TextLayout& out);
};

}  // namespace vorlix
