/*
 * Fits text into a box: Layout chooses a font size, breaks the text into lines, places the lines
 * by the alignment and records a position for each code point. Each size tried goes through
 * BreakAt, which runs a LineBreaker and compares the result with the box. Trials share out.lines
 * as their storage and overwrite one another, so the chosen size or width has to be broken again
 * last. Lines refer to the text by byte offsets.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/Utf8.h"

namespace vorlix {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Greedy line breaking at one size. Lines break at '\n' and, when wrapping, before the
// first word that would cross the width; a word wider than the width on its own is cut
// between code points.
class LineBreaker {
public:
    LineBreaker(std::string_view text, FontId font, int size, float maxWidth,
                TextMeasurer& measurer, std::vector<TextLineInfo>& lines)
        : mText(text),
          mFont(font),
          mSize(size),
          mMaxWidth(maxWidth),
          mMeasurer(measurer),
          mLines(lines) {}

    // Yields at least one line, even for empty text, and a '\n' at the end adds an empty last
    // line. A '\r' before the '\n' is left out of the line.
    void Run() {
        mLines.clear();
        std::size_t pos = 0;
        while (true) {
            std::size_t paragraphEnd = mText.find('\n', pos);
            if (paragraphEnd == std::string_view::npos) {
                paragraphEnd = mText.size();
            }
            std::size_t end = paragraphEnd;
            if (end > pos && mText[end - 1] == '\r') {
                --end;
            }
            Paragraph(pos, end);
            if (paragraphEnd >= mText.size()) {
                break;
            }
            pos = paragraphEnd + 1;
        }
    }

    float widest() const { return mWidest; }
    bool splitWord() const { return mSplitWord; }

private:
    float Width(std::size_t begin, std::size_t end) {
        return end > begin ? mMeasurer.Width(mFont, mSize, mText.substr(begin, end - begin)) : 0.0f;
    }

    void AddLine(std::size_t begin, std::size_t end) {
        TextLineInfo line;
        line.byteBegin = static_cast<std::uint32_t>(begin);
        line.byteEnd = static_cast<std::uint32_t>(end);
        line.width = Width(begin, end);
        mWidest = std::max(mWidest, line.width);
        mLines.push_back(line);
    }

    void Paragraph(std::size_t begin, std::size_t end) {
        // An infinite width means no wrapping: the paragraph stays one line with its spaces,
        // trailing ones included.
        if (mMaxWidth == std::numeric_limits<float>::infinity()) {
            AddLine(begin, end);
            return;
        }
        const std::size_t firstLine = mLines.size();
        std::size_t lineStart = begin;
        std::size_t lineEnd = begin;
        bool hasWord = false;
        std::size_t i = begin;
        while (true) {
            std::size_t wordStart = i;
            while (wordStart < end && IsSpace(mText[wordStart])) {
                ++wordStart;
            }
            if (wordStart >= end) {
                break;
            }
            std::size_t wordEnd = wordStart;
            while (wordEnd < end && !IsSpace(mText[wordEnd])) {
                ++wordEnd;
            }
            // Measures the whole line up to this word instead of adding word widths, so the spaces
            // between count. Spaces after the last word that fits are not part of the line.
            if (Width(lineStart, wordEnd) <= mMaxWidth) {
                lineEnd = wordEnd;
                hasWord = true;
                i = wordEnd;
                continue;
            }
            // The word is tried again at the start of a new line, and the spaces before it are
            // dropped. With room for four equal characters, "ab cd" gives the bytes [0, 2) and [3,
            // 5).
            if (hasWord) {
                AddLine(lineStart, lineEnd);
                lineStart = lineEnd = i = wordStart;
                hasWord = false;
                continue;
            }
            mSplitWord = true;
            // The cut lies past wordStart, so the loop advances; what remains of the word is
            // handled as a word of its own on the next line.
            const std::size_t cut = FitPrefix(lineStart, wordStart, wordEnd);
            AddLine(lineStart, cut);
            lineStart = lineEnd = i = cut;
        }
        // A paragraph that is blank or holds only spaces still gets one empty line, which keeps
        // its height in the block.
        if (hasWord || mLines.size() == firstLine) {
            AddLine(lineStart, hasWord ? lineEnd : lineStart);
        }
    }

    // The longest prefix of [lineStart, wordEnd) that fits, cut between code points and
    // holding at least one code point of the word so that breaking always advances.
    std::size_t FitPrefix(std::size_t lineStart, std::size_t wordStart, std::size_t wordEnd) {
        std::size_t offset = wordStart;
        DecodeUtf8(mText, offset);
        std::size_t best = offset;
        while (offset < wordEnd) {
            DecodeUtf8(mText, offset);
            if (Width(lineStart, offset) > mMaxWidth) {
                break;
            }
            best = offset;
        }
        return std::min(best, wordEnd);
    }

    std::string_view mText;
    FontId mFont;
    int mSize;
    float mMaxWidth;
    TextMeasurer& mMeasurer;
    std::vector<TextLineInfo>& mLines;
    float mWidest = 0.0f;
    bool mSplitWord = false;
};

// Line steps lie between lines only, so three lines with ascent 16, descent 4, line height 24 and
// spacing 1 take 2 · 24 + 20 = 68.
float BlockHeight(const FontMetrics& metrics, float lineSpacing, std::size_t lineCount) {
    if (lineCount == 0) {
        return 0.0f;
    }
    return static_cast<float>(lineCount - 1) * metrics.lineHeight * lineSpacing + metrics.ascent +
           metrics.descent;
}

// The narrowest width at which the text takes no more lines than at the box's width (and
// splits no word), found by halving; each try breaks into `lines` (no other storage).
float BalancedWidth(std::string_view text, const TextSettings& settings, int size,
                    TextMeasurer& measurer, std::vector<TextLineInfo>& lines) {
    const float full = settings.box.x;
    LineBreaker first(text, settings.font, size, full, measurer, lines);
    first.Run();
    const std::size_t lineCount = lines.size();
    if (lineCount < 2 || first.splitWord()) {
        return full;
    }
    float low = 0.0f;
    float high = full;
    constexpr int TRIES = 12;
    for (int i = 0; i < TRIES; ++i) {
        const float middle = (low + high) * 0.5f;
        LineBreaker trial(text, settings.font, size, middle, measurer, lines);
        trial.Run();
        // `high` stays a width that worked and `low` one that didn't, so returning `high` is right
        // wherever the halving stops. Twelve tries narrow a 400 pixel box to about 0.1. `lines`
        // holds the last trial, not the result.
        if (lines.size() <= lineCount && !trial.splitWord()) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return high;
}

// Breaks the text at `size` into out.lines and tells whether the result fits the box.
bool BreakAt(std::string_view text, const TextSettings& settings, int size, TextMeasurer& measurer,
             TextLayout& out) {
    float maxWidth = settings.wrap ? settings.box.x : std::numeric_limits<float>::infinity();
    if (settings.wrap && settings.balance) {
        maxWidth = BalancedWidth(text, settings, size, measurer, out.lines);
    }
    LineBreaker breaker(text, settings.font, size, maxWidth, measurer, out.lines);
    breaker.Run();
    out.fontSize = size;
    out.metrics = measurer.Metrics(settings.font, size);
    out.extent = {breaker.widest(),
                  BlockHeight(out.metrics, settings.lineSpacing, out.lines.size())};
    constexpr float SLACK = 0.01f;
    // A split word counts as not fitting, so auto-sizing goes on to a smaller size. The slack
    // absorbs float rounding in the widths.
    return !breaker.splitWord() && out.extent.x <= settings.box.x + SLACK &&
           out.extent.y <= settings.box.y + SLACK;
}

}  // namespace

void TextLayouter::Layout(std::string_view text, const TextSettings& settings,
                          TextMeasurer& measurer, TextLayout& out) {
    int size = std::max(1, settings.fontSize);
    if (settings.autoSize) {
        int low = std::max(1, std::min(settings.minSize, settings.maxSize));
        int high = std::max(1, std::max(settings.minSize, settings.maxSize));
        // The smallest size is the fallback when none fits. The largest is tried first, then the
        // rest by halving, which relies on smaller sizes fitting once a larger one does: for 10 to
        // 40, after 40 fails comes 24, then 32 if 24 fits.
        size = low;
        if (BreakAt(text, settings, high, measurer, out)) {
            size = high;
        } else {
            --high;
            while (low <= high) {
                const int middle = low + (high - low) / 2;
                if (BreakAt(text, settings, middle, measurer, out)) {
                    size = middle;
                    low = middle + 1;
                } else {
                    high = middle - 1;
                }
            }
        }
    }
    // Needed even after a search, since `out` then holds the last size tried, which may not be the
    // chosen one.
    out.fits = BreakAt(text, settings, size, measurer, out);

    const float step = out.metrics.lineHeight * settings.lineSpacing;
    const float top =
        std::round((settings.box.y - out.extent.y) * VerticalFactor(settings.alignment));
    const float horizontal = HorizontalFactor(settings.alignment);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        TextLineInfo& line = out.lines[i];
        line.x = std::round((settings.box.x - line.width) * horizontal);
        // Rounds each line from the unrounded step, so errors don't add up: a step of 22.4 gives
        // 0, 22, 45, 67.
        line.y = std::round(top + static_cast<float>(i) * step);
        line.height = out.metrics.ascent + out.metrics.descent;
        line.baseline = line.y + out.metrics.ascent;
    }

    out.characters.clear();
    std::size_t lineIndex = 0;
    float lineWidthSoFar = 0.0f;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t charStart = offset;
        DecodeUtf8(text, offset);
        // A character stays with the current line until the next one begins, so line breaks and
        // dropped spaces belong to the line they end.
        while (lineIndex + 1 < out.lines.size() &&
               charStart >= out.lines[lineIndex + 1].byteBegin) {
            ++lineIndex;
            lineWidthSoFar = 0.0f;
        }
        TextLineInfo& line = out.lines[lineIndex];
        if (line.charCount == 0) {
            line.firstChar = static_cast<int>(out.characters.size());
        }
        ++line.charCount;
        TextCharInfo info;
        info.line = static_cast<int>(lineIndex);
        info.y = line.y;
        if (charStart >= line.byteBegin && charStart < line.byteEnd) {
            const std::size_t next = std::min<std::size_t>(offset, line.byteEnd);
            // Takes the difference of two prefix widths, so the advances add up to the line's
            // width: prefixes of 10 and 18 put the second character at x + 10 with an advance of
            // 8.
            const float widthAfter = measurer.Width(
                settings.font, out.fontSize, text.substr(line.byteBegin, next - line.byteBegin));
            info.x = line.x + lineWidthSoFar;
            info.advance = widthAfter - lineWidthSoFar;
            lineWidthSoFar = widthAfter;
        } else {
            // A line break or dropped space isn't drawn in the line, so it sits at the line's
            // right end.
            info.x = line.x + line.width;
        }
        out.characters.push_back(info);
    }
    // Lines without characters, such as the one after a final '\n', start where the previous
    // line's characters end: for "a\n" the second line gets 2. Going forward means the previous
    // line is already settled.
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        if (out.lines[i].charCount == 0) {
            out.lines[i].firstChar =
                i == 0 ? 0 : out.lines[i - 1].firstChar + out.lines[i - 1].charCount;
        }
    }
}

}  // namespace vorlix
