#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Utf8.h"

namespace vorlix {
namespace {

using Work = TextLayout::Work;

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::uint32_t FirstCodePoint(std::string_view text, std::uint32_t at) {
    std::size_t offset = at;
    return offset < text.size() ? DecodeUtf8(text, offset) : 0;
}

struct CoverageContext {
    TextMeasurer* measurer;
    FontId font;
};

bool FaceCovers(void* context, std::string_view script, bool rightToLeft,
                std::uint32_t codePoint) {
    auto& c = *static_cast<CoverageContext*>(context);
    return c.measurer->Covers(c.measurer->FaceFor(c.font, script, rightToLeft, codePoint),
                              codePoint);
}

// Cuts the text into paragraphs at line feeds (a carriage return before one is dropped)
// and each paragraph into items and break opportunities, with the face of every item.
// None of it depends on the size, so auto-size measures many sizes from one analysis.
void Analyse(std::string_view text, FontId font, TextMeasurer& measurer, Work& work) {
    work.paragraphs.clear();
    work.items.clear();
    work.faces.clear();
    work.breaks.clear();
    CoverageContext coverage{&measurer, font};
    std::size_t pos = 0;
    while (true) {
        std::size_t paragraphEnd = text.find('\n', pos);
        if (paragraphEnd == std::string_view::npos) {
            paragraphEnd = text.size();
        }
        std::size_t end = paragraphEnd;
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        Work::Paragraph paragraph;
        paragraph.begin = static_cast<std::uint32_t>(pos);
        paragraph.end = static_cast<std::uint32_t>(end);
        const std::string_view body = text.substr(pos, end - pos);
        TextAnalysis::Itemize(body, work.scratchItems, &FaceCovers, &coverage);
        paragraph.firstItem = static_cast<std::uint32_t>(work.items.size());
        paragraph.itemCount = static_cast<std::uint32_t>(work.scratchItems.size());
        for (TextItem item : work.scratchItems) {
            item.begin += paragraph.begin;
            item.end += paragraph.begin;
            work.items.push_back(item);
            work.faces.push_back(measurer.FaceFor(font, item.scriptTag(), item.rightToLeft(),
                                                  FirstCodePoint(text, item.begin)));
        }
        TextAnalysis::LineBreaks(body, work.scratchBreaks);
        paragraph.firstBreak = static_cast<std::uint32_t>(work.breaks.size());
        paragraph.breakCount = static_cast<std::uint32_t>(work.scratchBreaks.size());
        for (std::uint32_t at : work.scratchBreaks) {
            work.breaks.push_back(paragraph.begin + at);
        }
        work.paragraphs.push_back(paragraph);
        if (paragraphEnd >= text.size()) {
            break;
        }
        pos = paragraphEnd + 1;
    }
}

// Widths of stretches of one paragraph at one size, summed over the items they cross.
class RangeMeasure {
public:
    RangeMeasure(std::string_view text, int size, TextMeasurer& measurer, const Work& work)
        : mText(text), mSize(size), mMeasurer(measurer), mWork(work) {}

    float Width(const Work::Paragraph& paragraph, std::uint32_t begin, std::uint32_t end) const {
        float width = 0.0f;
        for (std::uint32_t i = 0; i < paragraph.itemCount && begin < end; ++i) {
            const TextItem& item = mWork.items[paragraph.firstItem + i];
            const std::uint32_t from = std::max(begin, item.begin);
            const std::uint32_t to = std::min(end, item.end);
            if (from < to) {
                width += mMeasurer.Width(mWork.faces[paragraph.firstItem + i], mSize,
                                         mText.substr(from, to - from));
            }
        }
        return width;
    }

    float Width(FontId face, std::uint32_t begin, std::uint32_t end) const {
        return end > begin ? mMeasurer.Width(face, mSize, mText.substr(begin, end - begin)) : 0.0f;
    }

private:
    std::string_view mText;
    int mSize;
    TextMeasurer& mMeasurer;
    const Work& mWork;
};

// Greedy line breaking at one size. Lines break at line feeds and, when wrapping, at the
// last break opportunity before the text would cross the width; a stretch without an
// opportunity that is wider than the width on its own is cut between code points.
class LineBreaker {
public:
    // `maxLines`: a trial that only asks whether the text fits stops at the first cut word or
    // at the line past this many (0: every line is made).
    LineBreaker(std::string_view text, float maxWidth, const RangeMeasure& measure,
                TextLayout& out, std::size_t maxLines = 0)
        : mText(text), mMaxWidth(maxWidth), mMeasure(measure), mOut(out), mMaxLines(maxLines) {}

    void Run() {
        mOut.lines.clear();
        mOut.work.lineParagraph.clear();
        for (std::uint32_t p = 0; p < mOut.work.paragraphs.size() && !GaveUp(); ++p) {
            mParagraph = p;
            Paragraph(mOut.work.paragraphs[p]);
        }
    }

    float widest() const { return mWidest; }
    bool splitWord() const { return mSplitWord; }
    bool GaveUp() const {
        return mMaxLines > 0 && (mSplitWord || mOut.lines.size() > mMaxLines);
    }

private:
    float Width(std::uint32_t begin, std::uint32_t end) const {
        return mMeasure.Width(mOut.work.paragraphs[mParagraph], begin, end);
    }

    void AddLine(std::uint32_t begin, std::uint32_t end, float width) {
        TextLineInfo line;
        line.byteBegin = begin;
        line.byteEnd = end;
        line.width = width;
        mWidest = std::max(mWidest, line.width);
        mOut.lines.push_back(line);
        mOut.work.lineParagraph.push_back(mParagraph);
    }

    std::uint32_t TrimEnd(std::uint32_t from, std::uint32_t end) const {
        while (end > from && IsSpace(mText[end - 1])) {
            --end;
        }
        return end;
    }

    void Paragraph(const Work::Paragraph& paragraph) {
        if (mMaxWidth == std::numeric_limits<float>::infinity()) {
            AddLine(paragraph.begin, paragraph.end, Width(paragraph.begin, paragraph.end));
            return;
        }
        const std::size_t firstLine = mOut.lines.size();
        std::uint32_t lineStart = paragraph.begin;
        std::uint32_t lineEnd = paragraph.begin;
        std::uint32_t segmentStart = paragraph.begin;
        float lineWidth = 0.0f;  // of [lineStart, lineEnd)
        bool hasWord = false;
        std::uint32_t k = 0;
        while (k < paragraph.breakCount && !GaveUp()) {
            const std::uint32_t segmentEnd = mOut.work.breaks[paragraph.firstBreak + k];
            const std::uint32_t from = std::max(segmentStart, lineStart);
            const std::uint32_t visibleEnd = TrimEnd(from, segmentEnd);
            if (visibleEnd == from) {  // only spaces: they never start or widen a line
                segmentStart = segmentEnd;
                ++k;
                continue;
            }
            // Each stretch is measured once: a line's width is the sum of its words and the
            // spaces between them (no shaping joins across a break opportunity). A stretch far
            // longer than a line is first measured by a prefix, so that a huge word costs
            // about its length, not its length once per line.
            const std::uint32_t measuredFrom = hasWord ? lineEnd : lineStart;
            const std::uint32_t probeEnd =
                ProbeEnd(measuredFrom, visibleEnd, hasWord ? lineWidth : 0.0f);
            const float probe = (hasWord ? lineWidth : 0.0f) + Width(measuredFrom, probeEnd);
            const float width = probeEnd == visibleEnd || probe > mMaxWidth
                                    ? probe
                                    : (hasWord ? lineWidth : 0.0f) + Width(measuredFrom, visibleEnd);
            if (width <= mMaxWidth) {
                lineEnd = visibleEnd;
                lineWidth = width;
                hasWord = true;
                segmentStart = segmentEnd;
                ++k;
                continue;
            }
            if (hasWord) {
                AddLine(lineStart, lineEnd, lineWidth);
                lineStart = lineEnd = segmentStart;
                lineWidth = 0.0f;
                hasWord = false;
                continue;
            }
            mSplitWord = true;
            const std::uint32_t cut = FitPrefix(lineStart, from, visibleEnd);
            AddLine(lineStart, cut, Width(lineStart, cut));
            lineStart = lineEnd = cut;
        }
        if (hasWord || mOut.lines.size() == firstLine) {
            AddLine(lineStart, hasWord ? lineEnd : lineStart, hasWord ? lineWidth : 0.0f);
        }
    }

    std::uint32_t NextCodePoint(std::uint32_t offset, std::uint32_t end) const {
        std::size_t at = offset;
        DecodeUtf8(mText, at);
        return static_cast<std::uint32_t>(std::min<std::size_t>(at, end));
    }

    // Where a prefix of `bytes` from `from` ends (on a code point), or `end`.
    std::uint32_t PrefixEnd(std::uint32_t from, std::uint32_t end, std::uint32_t bytes) const {
        if (end - from <= bytes) {
            return end;
        }
        std::uint32_t at = from + bytes;
        while (at < end && (static_cast<unsigned char>(mText[at]) & 0xC0) == 0x80) {
            ++at;
        }
        return at;
    }

    // The end of the shortest prefix of [from, end), grown from PROBE_BYTES by doubling, that
    // is wider than what is left of the line (`used` of it is taken), or `end`.
    std::uint32_t ProbeEnd(std::uint32_t from, std::uint32_t end, float used) const {
        for (std::uint32_t bytes = PROBE_BYTES;; bytes *= 2) {
            const std::uint32_t at = PrefixEnd(from, end, bytes);
            if (at == end || used + Width(from, at) > mMaxWidth) {
                return at;
            }
        }
    }

    // The longest prefix of [lineStart, wordEnd) that fits, cut between code points and
    // holding at least one code point of the word so that breaking always advances. Found by
    // doubling the number of code points tried, then halving between the last two tries:
    // a few measures of about a line each, however long the word.
    std::uint32_t FitPrefix(std::uint32_t lineStart, std::uint32_t wordStart,
                            std::uint32_t wordEnd) const {
        std::vector<std::uint32_t>& ends = mEnds;
        ends.clear();
        ends.push_back(NextCodePoint(wordStart, wordEnd));  // always taken
        std::size_t fits = 0;  // index of the longest end known to fit (the first counts)
        std::size_t tooLong = 0;  // index of the shortest end known not to fit, or none
        for (std::size_t step = 1;; step *= 2) {
            while (ends.size() <= step && ends.back() < wordEnd) {
                ends.push_back(NextCodePoint(ends.back(), wordEnd));
            }
            const std::size_t probe = std::min(step, ends.size() - 1);
            if (probe == fits) {
                return ends[fits];  // the whole word fits
            }
            if (Width(lineStart, ends[probe]) > mMaxWidth) {
                tooLong = probe;
                break;
            }
            fits = probe;
        }
        while (tooLong - fits > 1) {
            const std::size_t middle = fits + (tooLong - fits) / 2;
            if (Width(lineStart, ends[middle]) > mMaxWidth) {
                tooLong = middle;
            } else {
                fits = middle;
            }
        }
        return ends[fits];
    }

    // Measuring a stretch costs its length; longer ones are probed by a prefix this long.
    static constexpr std::uint32_t PROBE_BYTES = 256;

    std::string_view mText;
    float mMaxWidth;
    const RangeMeasure& mMeasure;
    TextLayout& mOut;
    std::uint32_t mParagraph = 0;
    float mWidest = 0.0f;
    bool mSplitWord = false;
    std::size_t mMaxLines;
    mutable std::vector<std::uint32_t> mEnds;  // code point ends tried by FitPrefix
};

float BlockHeight(const FontMetrics& metrics, float lineSpacing, std::size_t lineCount) {
    if (lineCount == 0) {
        return 0.0f;
    }
    return static_cast<float>(lineCount - 1) * metrics.lineHeight * lineSpacing + metrics.ascent +
           metrics.descent;
}

// The narrowest width at which the text takes no more lines than at the box's width (and
// splits no word), found by halving; each try breaks into `lines` (no other storage).
float BalancedWidth(std::string_view text, const TextSettings& settings,
                    const RangeMeasure& measure, TextLayout& out) {
    const float full = settings.box.x;
    LineBreaker first(text, full, measure, out);
    first.Run();
    const std::size_t lineCount = out.lines.size();
    if (lineCount < 2 || first.splitWord()) {
        return full;
    }
    float low = 0.0f;
    float high = full;
    constexpr int TRIES = 12;
    for (int i = 0; i < TRIES; ++i) {
        const float middle = (low + high) * 0.5f;
        LineBreaker trial(text, middle, measure, out);
        trial.Run();
        if (out.lines.size() <= lineCount && !trial.splitWord()) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return high;
}

// Breaks the text at `size` into out.lines and tells whether the result fits the box.
// A trial only tells whether it fits: it stops as soon as it cannot.
bool BreakAt(std::string_view text, const TextSettings& settings, int size, TextMeasurer& measurer,
             TextLayout& out, bool trial = false) {
    float maxWidth = settings.wrap ? settings.box.x : std::numeric_limits<float>::infinity();
    const RangeMeasure measure(text, size, measurer, out.work);
    if (settings.wrap && settings.balance) {
        maxWidth = BalancedWidth(text, settings, measure, out);
    }
    std::size_t maxLines = 0;
    if (trial) {
        const FontMetrics metrics = measurer.Metrics(settings.font, size);
        const float step = metrics.lineHeight * settings.lineSpacing;
        const float room = settings.box.y - metrics.ascent - metrics.descent;
        maxLines = step > 0.0f && room >= 0.0f && room / step < 1.0e6f
                       ? static_cast<std::size_t>(room / step) + 1
                       : 0;
    }
    LineBreaker breaker(text, maxWidth, measure, out, maxLines);
    breaker.Run();
    out.fontSize = size;
    out.metrics = measurer.Metrics(settings.font, size);
    out.extent = {breaker.widest(),
                  BlockHeight(out.metrics, settings.lineSpacing, out.lines.size())};
    constexpr float SLACK = 0.01f;
    return !breaker.splitWord() && out.extent.x <= settings.box.x + SLACK &&
           out.extent.y <= settings.box.y + SLACK;
}

// Sizes an auto-size search tries where a trial points before it only halves what is left.
constexpr int GUIDED_TRIES = 4;

// The size at which the text would just fit, from a trial at `tried`: widths grow with the
// size, and so does the number of lines a wrapped text takes. 0 when the trial tells nothing
// (it laid out no line).
int GuessedSize(std::string_view text, const TextSettings& settings, int tried,
                TextMeasurer& measurer, const TextLayout& out) {
    if (out.lines.empty() || out.extent.x <= 0.0f || out.extent.y <= 0.0f) {
        return 0;
    }
    const float size = static_cast<float>(tried);
    float scale = std::min(settings.box.x / out.extent.x, settings.box.y / out.extent.y);
    if (settings.wrap) {
        // A trial stops a line past the box: the lines of the whole text, by how far it got.
        const std::uint32_t reached = out.lines.back().byteEnd;
        if (reached == 0) {
            return 0;
        }
        const FontMetrics metrics = measurer.Metrics(settings.font, tried);
        const float lines = static_cast<float>(out.lines.size()) *
                            static_cast<float>(text.size()) / static_cast<float>(reached);
        const float height = lines * metrics.lineHeight * settings.lineSpacing;
        scale = height > 0.0f ? std::sqrt(settings.box.y / height) : 0.0f;
    }
    return scale > 0.0f && scale < 1.0e3f ? static_cast<int>(size * scale) : 0;
}

// The runs of every line, in visual order, with their widths and places on the line.
void PlaceRuns(std::string_view text, int size, TextMeasurer& measurer, TextLayout& out) {
    Work& work = out.work;
    const RangeMeasure measure(text, size, measurer, work);
    out.runs.clear();
    for (std::size_t l = 0; l < out.lines.size(); ++l) {
        TextLineInfo& line = out.lines[l];
        const Work::Paragraph& paragraph = work.paragraphs[work.lineParagraph[l]];
        work.lineRuns.clear();
        work.levels.clear();
        for (std::uint32_t i = 0; i < paragraph.itemCount; ++i) {
            const TextItem& item = work.items[paragraph.firstItem + i];
            const std::uint32_t from = std::max(line.byteBegin, item.begin);
            const std::uint32_t to = std::min(line.byteEnd, item.end);
            if (from >= to) {
                continue;
            }
            TextRunInfo run;
            run.byteBegin = from;
            run.byteEnd = to;
            run.face = work.faces[paragraph.firstItem + i];
            run.rightToLeft = item.rightToLeft();
            run.width = measure.Width(run.face, from, to);
            work.lineRuns.push_back(run);
            work.levels.push_back(item.level);
        }
        TextAnalysis::VisualOrder(work.levels, work.order);
        line.firstRun = static_cast<int>(out.runs.size());
        line.runCount = static_cast<int>(work.lineRuns.size());
        float x = 0.0f;
        for (int logical : work.order) {
            TextRunInfo run = work.lineRuns[static_cast<std::size_t>(logical)];
            run.x = x;
            x += run.width;
            out.runs.push_back(run);
        }
        line.width = x;
    }
}

// The run of `line` that holds the byte at `at`.
const TextRunInfo* RunAt(const TextLayout& layout, const TextLineInfo& line, std::size_t at) {
    for (int i = 0; i < line.runCount; ++i) {
        const TextRunInfo& run = layout.runs[static_cast<std::size_t>(line.firstRun + i)];
        if (at >= run.byteBegin && at < run.byteEnd) {
            return &run;
        }
    }
    return nullptr;
}

}  // namespace

void TextLayouter::Layout(std::string_view text, const TextSettings& settings,
                          TextMeasurer& measurer, TextLayout& out) {
    Analyse(text, settings.font, measurer, out.work);
    int size = std::max(1, settings.fontSize);
    if (settings.autoSize) {
        int low = std::max(1, std::min(settings.minSize, settings.maxSize));
        int high = std::max(1, std::max(settings.minSize, settings.maxSize));
        size = low;
        // No line fits a box without height (one not yet given its size, as a component's
        // laid out before its canvas is): the search would reach the smallest size only after
        // trying every size it halves through, each a fresh set of glyphs to load.
        const FontMetrics smallest = measurer.Metrics(settings.font, low);
        if (settings.box.y <= 0.0f && smallest.ascent + smallest.descent > 0.0f) {
        } else if (BreakAt(text, settings, high, measurer, out, true)) {
            size = high;
        } else {
            // Halving between the sizes left, but first (a few times) at the size the last
            // trial points to, else just above the last that fitted, where the answer most
            // often is: each size tried loads its own glyphs, and a long paragraph in a hinted
            // script costs milliseconds a size.
            int guess = GuessedSize(text, settings, high, measurer, out);
            bool fitted = false;  // the last trial: then the size above it is tried next
            --high;
            for (int guided = 0; low <= high; ++guided) {
                int trial = low + (high - low) / 2;
                if (guided < GUIDED_TRIES) {
                    trial = guess >= low && guess <= high ? guess : fitted ? low : trial;
                }
                fitted = BreakAt(text, settings, trial, measurer, out, true);
                if (fitted) {
                    size = trial;
                    low = trial + 1;
                } else {
                    high = trial - 1;
                }
                guess = GuessedSize(text, settings, trial, measurer, out);
            }
        }
    }
    out.fits = BreakAt(text, settings, size, measurer, out);
    PlaceRuns(text, out.fontSize, measurer, out);
    const RangeMeasure measure(text, out.fontSize, measurer, out.work);
    float widest = 0.0f;
    for (const TextLineInfo& line : out.lines) {
        widest = std::max(widest, line.width);
    }
    out.extent.x = widest;

    const float step = out.metrics.lineHeight * settings.lineSpacing;
    const float top =
        std::round((settings.box.y - out.extent.y) * VerticalFactor(settings.alignment));
    const float horizontal = HorizontalFactor(settings.alignment);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        TextLineInfo& line = out.lines[i];
        line.x = std::round((settings.box.x - line.width) * horizontal);
        line.y = std::round(top + static_cast<float>(i) * step);
        line.height = out.metrics.ascent + out.metrics.descent;
        line.baseline = line.y + out.metrics.ascent;
    }

    // Each character's cursor, from its run's start edge (the right edge of a right-to-left
    // run): the run is measured in pieces between break opportunities, each character
    // within its piece, and the sum is fitted to the run's shaped width. Shaping whole
    // prefixes of long runs would cost the square of their length.
    out.characters.clear();
    std::size_t lineIndex = 0;
    const TextRunInfo* lastRun = nullptr;
    std::uint32_t pieceStart = 0;
    std::uint32_t pieceEnd = 0;
    float pieceOffset = 0.0f;  // unscaled width of the run before the piece
    float lastAfter = 0.0f;    // unscaled, within the piece
    float fit = 1.0f;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t charStart = offset;
        DecodeUtf8(text, offset);
        while (lineIndex + 1 < out.lines.size() &&
               charStart >= out.lines[lineIndex + 1].byteBegin) {
            ++lineIndex;
        }
        TextLineInfo& line = out.lines[lineIndex];
        if (line.charCount == 0) {
            line.firstChar = static_cast<int>(out.characters.size());
        }
        ++line.charCount;
        TextCharInfo info;
        info.line = static_cast<int>(lineIndex);
        info.y = line.y;
        const TextRunInfo* run = charStart >= line.byteBegin && charStart < line.byteEnd
                                     ? RunAt(out, line, charStart)
                                     : nullptr;
        if (run != nullptr) {
            const Work::Paragraph& paragraph = out.work.paragraphs[out.work.lineParagraph[lineIndex]];
            const auto pieceAfter = [&](std::uint32_t at) {
                const auto* first = out.work.breaks.data() + paragraph.firstBreak;
                const auto* found = std::upper_bound(first, first + paragraph.breakCount, at);
                return found != first + paragraph.breakCount ? std::min(*found, run->byteEnd)
                                                             : run->byteEnd;
            };
            if (run != lastRun) {
                float total = 0.0f;
                for (std::uint32_t at = run->byteBegin; at < run->byteEnd;) {
                    const std::uint32_t next = pieceAfter(at);
                    total += measure.Width(run->face, at, next);
                    at = next;
                }
                fit = total > 0.0f ? run->width / total : 1.0f;
                lastRun = run;
                pieceStart = run->byteBegin;
                pieceEnd = pieceAfter(pieceStart);
                pieceOffset = 0.0f;
                lastAfter = 0.0f;
            }
            while (charStart >= pieceEnd) {
                pieceOffset += measure.Width(run->face, pieceStart, pieceEnd);
                pieceStart = pieceEnd;
                pieceEnd = pieceAfter(pieceStart);
                lastAfter = 0.0f;
            }
            const float before = lastAfter;
            const auto next = static_cast<std::uint32_t>(std::min<std::size_t>(offset, pieceEnd));
            const float after = measure.Width(run->face, pieceStart, next);
            const float start = (pieceOffset + before) * fit;
            info.x = line.x + run->x + (run->rightToLeft ? run->width - start : start);
            info.advance = (after - before) * fit;
            lastAfter = after;
        } else {
            info.x = line.x + line.width;
        }
        out.characters.push_back(info);
    }
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        if (out.lines[i].charCount == 0) {
            out.lines[i].firstChar =
                i == 0 ? 0 : out.lines[i - 1].firstChar + out.lines[i - 1].charCount;
        }
    }
}

}  // namespace vorlix
