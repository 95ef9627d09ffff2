#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/text/FixedTextMeasurer.h"
#include "platform/text/TextBlock.h"

namespace vorlix {
namespace {

// The fixed measurer, noting each size a width is asked at: each size an auto-size search
// tries costs a font's glyphs at that size.
struct SizeRecorder final : FixedTextMeasurer {
    std::set<int> sizes;
    float Width(FontId font, int pixelSize, std::string_view utf8) override {
        sizes.insert(pixelSize);
        return FixedTextMeasurer::Width(font, pixelSize, utf8);
    }
};

// With the fixed measurer at size 20 every code point is 10 px wide; ascent 16, descent
// 4, line height 24.
class TextLayoutTest : public ::testing::Test {
protected:
    TextLayout Lay(std::string_view text, TextSettings settings) {
        TextLayout layout;
        TextLayouter::Layout(text, settings, mMeasurer, layout);
        return layout;
    }
    static TextSettings Settings(Vector2 box, TextAnchor anchor = TextAnchor::TopLeft) {
        TextSettings s;
        s.fontSize = 20;
        s.box = box;
        s.alignment = anchor;
        return s;
    }
    std::string LineText(std::string_view text, const TextLineInfo& line) {
        return std::string(text.substr(line.byteBegin, line.byteEnd - line.byteBegin));
    }
    FixedTextMeasurer mMeasurer;
};

TEST_F(TextLayoutTest, CharactersAdvanceLeftToRightOnTheirLine) {
    const TextLayout layout = Lay("Hello", Settings({200, 50}));
    ASSERT_EQ(layout.characters.size(), 5u);
    ASSERT_EQ(layout.lines.size(), 1u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(layout.characters[i].x, 10.0f * i);
        EXPECT_FLOAT_EQ(layout.characters[i].advance, 10.0f);
        EXPECT_EQ(layout.characters[i].line, 0);
    }
    EXPECT_FLOAT_EQ(layout.lines[0].width, 50.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].height, 20.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].baseline, 16.0f);
    EXPECT_EQ(layout.fontSize, 20);
    EXPECT_TRUE(layout.fits);
}

TEST_F(TextLayoutTest, NineAnchorsPlaceTheBlockInItsBox) {
    struct Case {
        TextAnchor anchor;
        float x;
        float y;
    };
    // "abcd" is 40 × 20 in a 200 × 100 box.
    const Case cases[] = {
        {TextAnchor::TopLeft, 0, 0},        {TextAnchor::TopCenter, 80, 0},
        {TextAnchor::TopRight, 160, 0},     {TextAnchor::MiddleLeft, 0, 40},
        {TextAnchor::MiddleCenter, 80, 40}, {TextAnchor::MiddleRight, 160, 40},
        {TextAnchor::BottomLeft, 0, 80},    {TextAnchor::BottomCenter, 80, 80},
        {TextAnchor::BottomRight, 160, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const TextLayout layout = Lay("abcd", Settings({200, 100}, c.anchor));
        EXPECT_FLOAT_EQ(layout.lines[0].x, c.x);
        EXPECT_FLOAT_EQ(layout.lines[0].y, c.y);
        EXPECT_FLOAT_EQ(layout.characters[0].x, c.x);
        EXPECT_FLOAT_EQ(layout.characters[3].x, c.x + 30);
    }
}

TEST_F(TextLayoutTest, LinesBreakAtNewlinesAndAreSpacedByLineSpacing) {
    TextSettings s = Settings({200, 200}, TextAnchor::TopCenter);
    s.lineSpacing = 1.5f;
    const std::string text = "ab\ncdef\n";
    const TextLayout layout = Lay(text, s);
    ASSERT_EQ(layout.lines.size(), 3u) << "a trailing newline opens an empty line";
    EXPECT_FLOAT_EQ(layout.lines[1].y, 36.0f);
    EXPECT_FLOAT_EQ(layout.lines[2].y, 72.0f);
    EXPECT_FLOAT_EQ(layout.extent.y, 72.0f + 20.0f);
    EXPECT_EQ(LineText(text, layout.lines[1]), "cdef");
    EXPECT_FLOAT_EQ(layout.lines[0].x, 90.0f);
    EXPECT_FLOAT_EQ(layout.lines[1].x, 80.0f);
    // The newline closes line 0, drawn nowhere.
    EXPECT_EQ(layout.characters[2].line, 0);
    EXPECT_FLOAT_EQ(layout.characters[2].x, 110.0f);
    EXPECT_FLOAT_EQ(layout.characters[2].advance, 0.0f);
    EXPECT_EQ(layout.characters[3].line, 1);
    EXPECT_FLOAT_EQ(layout.characters[3].y, 36.0f);
    EXPECT_EQ(layout.lines[1].firstChar, 3);
    EXPECT_EQ(layout.lines[1].charCount, 5);
    EXPECT_EQ(layout.lines[2].firstChar, 8);
    EXPECT_EQ(layout.lines[2].charCount, 0);
}

TEST_F(TextLayoutTest, WrappingBreaksBeforeTheWordThatWouldOverflow) {
    TextSettings s = Settings({100, 200});
    s.wrap = true;
    const std::string text = "the quick brown fox";
    const TextLayout layout = Lay(text, s);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(LineText(text, layout.lines[0]), "the quick");
    EXPECT_EQ(LineText(text, layout.lines[1]), "brown fox");
    EXPECT_TRUE(layout.fits);
    // The space the line broke at stays at the end of line 0.
    EXPECT_EQ(layout.characters[9].line, 0);
    EXPECT_FLOAT_EQ(layout.characters[9].advance, 0.0f);
    EXPECT_EQ(layout.characters[10].line, 1);
    EXPECT_FLOAT_EQ(layout.characters[10].x, 0.0f);

    const std::string word = "abcdefghijklmnop";
    const TextLayout split = Lay(word, s);
    ASSERT_EQ(split.lines.size(), 2u) << "a word wider than the box is cut";
    EXPECT_EQ(LineText(word, split.lines[0]), "abcdefghij");
    EXPECT_EQ(LineText(word, split.lines[1]), "klmnop");
    EXPECT_FALSE(split.fits);

    s.box.x = 5;  // narrower than one character: still one per line, never stuck
    EXPECT_EQ(Lay("abc", s).lines.size(), 3u);
}

// A word of many lines, after a short one and in several scripts' byte lengths, is cut into
// full lines that follow each other without a gap, every one within the box.
TEST_F(TextLayoutTest, AWordOfManyLinesIsCutIntoFullLines) {
    TextSettings s = Settings({100, 100000});
    s.wrap = true;
    for (const char* unit : {"a", "\u00E9", "\u0905"}) {
        std::string word;
        for (int i = 0; i < 20000; ++i) {
            word += unit;
        }
        const std::string text = "go " + word;
        const TextLayout layout = Lay(text, s);
        ASSERT_EQ(layout.lines.size(), 2001u) << unit;  // "go", then ten code points a line
        EXPECT_EQ(LineText(text, layout.lines[0]), "go");
        std::uint32_t expected = 3;
        for (std::size_t i = 1; i < layout.lines.size(); ++i) {
            EXPECT_EQ(layout.lines[i].byteBegin, expected) << unit << " line " << i;
            EXPECT_LE(layout.lines[i].width, 100.0f);
            expected = layout.lines[i].byteEnd;
        }
        EXPECT_EQ(expected, text.size());
        EXPECT_FALSE(layout.fits);
    }
}

TEST_F(TextLayoutTest, BalancedWrappingEvensTheLinesWithoutAddingOne) {
    // 34 characters in a box of 30: greedy leaves "twin." alone on line 2.
    const std::string text = "Step on a ring to jump to its twin.";
    TextSettings s = Settings({300, 200}, TextAnchor::TopCenter);
    s.wrap = true;
    const TextLayout greedy = Lay(text, s);
    ASSERT_EQ(greedy.lines.size(), 2u);
    EXPECT_EQ(LineText(text, greedy.lines[1]), "twin.");
    s.balance = true;
    const TextLayout balanced = Lay(text, s);
    ASSERT_EQ(balanced.lines.size(), 2u);
    EXPECT_EQ(LineText(text, balanced.lines[0]), "Step on a ring to");
    EXPECT_EQ(LineText(text, balanced.lines[1]), "jump to its twin.");
    EXPECT_TRUE(balanced.fits);
    // Centred in the whole box, as before.
    EXPECT_FLOAT_EQ(balanced.lines[1].x, std::round((300.0f - balanced.lines[1].width) * 0.5f));
    // One line, or a word that does not fit anyway: nothing to balance.
    EXPECT_EQ(Lay("short", s).lines.size(), 1u);
    s.box.x = 50;
    EXPECT_EQ(LineText("abcdefghij", Lay("abcdefghij", s).lines[0]), "abcde");
}

TEST_F(TextLayoutTest, AutoSizePicksTheLargestSizeThatFits) {
    TextSettings s = Settings({200, 30});
    s.autoSize = true;
    s.minSize = 8;
    s.maxSize = 40;

    // 33 characters at 0.5 em each fit 200 px up to size 12 (198 px; 13 would be 214.5).
    const TextLayout shrunk = Lay("a long sentence that will not fit", s);
    EXPECT_EQ(shrunk.fontSize, 12);
    EXPECT_LE(shrunk.extent.x, 200.0f);
    EXPECT_TRUE(shrunk.fits);

    // Short text grows until the box height stops it.
    EXPECT_EQ(Lay("ok", s).fontSize, 30);

    s.minSize = 20;
    const TextLayout tooLong = Lay("a long sentence that will not fit", s);
    EXPECT_EQ(tooLong.fontSize, 20) << "nothing fits: the smallest size";
    EXPECT_FALSE(tooLong.fits);

    // With wrapping, it shrinks until the wrapped lines fit without cutting a word.
    TextSettings wrapped = Settings({100, 100});
    wrapped.autoSize = true;
    wrapped.wrap = true;
    wrapped.minSize = 4;
    wrapped.maxSize = 60;
    const TextLayout w = Lay("one two three four five six", wrapped);
    EXPECT_TRUE(w.fits);
    EXPECT_LE(w.extent.y, 100.0f);
    EXPECT_LE(w.extent.x, 100.0f);
    EXPECT_GT(w.lines.size(), 1u);
    wrapped.fontSize = w.fontSize + 1;
    wrapped.autoSize = false;
    EXPECT_FALSE(Lay("one two three four five six", wrapped).fits) << "the size is the largest";
}

// A box not yet given its height (a component laid out before its canvas) fits nothing: the
// smallest size, with no other size measured, each of which would load a font's glyphs.
TEST_F(TextLayoutTest, AutoSizeInABoxWithoutHeightMeasuresOnlyTheSmallestSize) {
    for (const bool wrap : {false, true}) {
        SizeRecorder measurer;
        TextSettings s = Settings({0, 0});
        s.autoSize = true;
        s.wrap = wrap;
        s.minSize = 10;
        s.maxSize = 40;
        TextLayout layout;
        TextLayouter::Layout("words to lay out", s, measurer, layout);
        EXPECT_EQ(layout.fontSize, 10);
        EXPECT_FALSE(layout.fits);
        EXPECT_EQ(measurer.sizes, std::set<int>{10}) << (wrap ? "wrapped" : "one line");
    }
}

// The search starts where the trial at the largest size points: a long paragraph gets its
// size, the largest that fits (as every size tried alone tells), from a few sizes measured.
TEST_F(TextLayoutTest, AutoSizeFindsTheLargestFittingSizeFromFewSizes) {
    std::string paragraph;
    for (int i = 0; i < 40; ++i) {
        paragraph += i % 3 == 0 ? "several " : i % 3 == 1 ? "words " : "here, ";
    }
    struct Case {
        Vector2 box;
        bool wrap;
        std::string_view text;
        std::size_t fewSizes;
    };
    const Case cases[] = {
        {{410, 440}, true, paragraph, 6},
        {{300, 120}, true, paragraph, 6},
        {{200, 30}, false, "a longer label here", 3},
        // A word a line: lines do not grow with the size, as the guess supposes.
        {{100, 400}, true, "one two three four five six seven eight nine ten", 6},
    };
    for (const Case& c : cases) {
        TextSettings s = Settings(c.box);
        s.wrap = c.wrap;
        s.minSize = 6;
        s.maxSize = 60;
        int largest = s.minSize;
        for (int size = s.minSize; size <= s.maxSize; ++size) {
            s.fontSize = size;
            if (Lay(c.text, s).fits) {
                largest = size;
            }
        }
        s.autoSize = true;
        SizeRecorder measurer;
        TextLayout layout;
        TextLayouter::Layout(c.text, s, measurer, layout);
        EXPECT_EQ(layout.fontSize, largest) << c.text << " in " << c.box.x << " x " << c.box.y;
        EXPECT_LE(measurer.sizes.size(), c.fewSizes) << c.text << " in " << c.box.x << " x "
                                                      << c.box.y;
    }
}

TEST_F(TextLayoutTest, Utf8IsLaidOutByCodePoint) {
    const TextLayout layout = Lay("h\xC3\xA9llo \xE2\x82\xAC", Settings({200, 50}));
    EXPECT_EQ(layout.characters.size(), 7u);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 70.0f);

    // Broken sequences become one replacement character per bad byte.
    EXPECT_EQ(Lay("a\xC3", Settings({200, 50})).characters.size(), 2u);
    EXPECT_EQ(Lay("\xFF\xFE", Settings({200, 50})).characters.size(), 2u);

    const TextLayout empty = Lay("", Settings({200, 50}));
    EXPECT_EQ(empty.lines.size(), 1u);
    EXPECT_TRUE(empty.characters.empty());
}

TEST_F(TextLayoutTest, TextBlockLaysOutAgainOnlyAfterAChange) {
    TextBlock block;
    block.SetText("abc");
    block.SetFontSize(20);
    block.SetBoxSize({100, 40});
    EXPECT_EQ(block.Layout(mMeasurer).characters.size(), 3u);
    EXPECT_FALSE(block.dirty());

    block.SetText("abc");
    block.SetFontSize(20);
    block.SetAlignment(TextAnchor::TopLeft);
    EXPECT_FALSE(block.dirty()) << "setting the same values changes nothing";

    block.SetAlignment(TextAnchor::TopRight);
    EXPECT_TRUE(block.dirty());
    EXPECT_FLOAT_EQ(block.Layout(mMeasurer).lines[0].x, 70.0f);

    FixedTextMeasurer wider(1.0f);
    EXPECT_FLOAT_EQ(block.Layout(wider).lines[0].width, 60.0f)
        << "another measurer means another layout";

    TextBlock copy = block;
    EXPECT_EQ(copy.text(), "abc");
    EXPECT_FLOAT_EQ(copy.Layout(wider).lines[0].width, 60.0f);
}

}  // namespace
}  // namespace vorlix
