#include "platform/text/TextAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/FixedTextMeasurer.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextCase.h"

namespace vorlix {
namespace {

std::string Part(std::string_view text, std::uint32_t begin, std::uint32_t end) {
    return std::string(text.substr(begin, end - begin));
}

// The pieces of `text` between the places a line may break.
std::vector<std::string> BetweenBreaks(const std::string& text) {
    std::vector<std::uint32_t> breaks;
    TextAnalysis::LineBreaks(text, breaks);
    std::vector<std::string> pieces;
    std::uint32_t from = 0;
    for (const std::uint32_t at : breaks) {
        pieces.push_back(text.substr(from, at - from));
        from = at;
    }
    return pieces;
}

TextLayout Lay(std::string_view text, Vector2 box, bool wrap = false, bool balance = false) {
    FixedTextMeasurer measurer;
    TextSettings settings;
    settings.fontSize = 20;
    settings.box = box;
    settings.wrap = wrap;
    settings.balance = balance;
    TextLayout layout;
    TextLayouter::Layout(text, settings, measurer, layout);
    return layout;
}

TEST(TextAnalysisTest, AnEnglishWordInAnArabicSentenceIsDrawnInVisualOrder) {
    const std::string text = "\u0645\u0631\u062D\u0628\u0627 Vorlix \u0639\u0627\u0644\u0645";
    std::vector<TextItem> items;
    EXPECT_TRUE(TextAnalysis::Itemize(text, items)) << "the paragraph reads right to left";
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].scriptTag(), "Arab");
    EXPECT_TRUE(items[0].rightToLeft());
    EXPECT_EQ(Part(text, items[1].begin, items[1].end), "Vorlix");
    EXPECT_EQ(items[1].scriptTag(), "Latn");
    EXPECT_FALSE(items[1].rightToLeft());

    const TextLayout layout = Lay(text, {1000, 40});
    ASSERT_EQ(layout.lines.size(), 1u);
    ASSERT_EQ(layout.runs.size(), 3u);
    // Left to right on screen: the last Arabic word, the English word, the first Arabic word.
    EXPECT_EQ(Part(text, layout.runs[0].byteBegin, layout.runs[0].byteEnd),
              " \u0639\u0627\u0644\u0645");
    EXPECT_EQ(Part(text, layout.runs[1].byteBegin, layout.runs[1].byteEnd), "Vorlix");
    EXPECT_EQ(Part(text, layout.runs[2].byteBegin, layout.runs[2].byteEnd), "\u0645\u0631\u062D\u0628\u0627 ");
    EXPECT_FLOAT_EQ(layout.runs[1].x, layout.runs[0].width);
    // The first character of the sentence starts at the right edge and reading goes left.
    EXPECT_FLOAT_EQ(layout.characters[0].x, layout.lines[0].width);
    EXPECT_LT(layout.characters[1].x, layout.characters[0].x);
    // Within the English word reading goes right.
    const std::size_t v = 6;
    EXPECT_LT(layout.characters[v].x, layout.characters[v + 1].x);
}

TEST(TextAnalysisTest, DigitsInArabicReadLeftToRightAndLoseAFaceThatLacksThem) {
    const std::string text = "\u0627\u0644\u0645\u0633\u062A\u0648\u0649 2026";
    std::vector<TextItem> items;
    TextAnalysis::Itemize(text, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Part(text, items[1].begin, items[1].end), "2026");
    EXPECT_EQ(items[1].level, 2) << "a number inside right-to-left text stays left to right";

    // Thai faces have no digits: the number goes to a Latin run, the spaces stay Thai.
    const std::string thai = "\u0E23\u0E32\u0E04\u0E32 100 \u0E1A\u0E32\u0E17";
    const ScriptCoverage noDigitsInThai = [](void*, std::string_view script, bool,
                                             std::uint32_t cp) {
        return script != "Thai" || cp < '0' || cp > '9';
    };
    TextAnalysis::Itemize(thai, items, noDigitsInThai);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].scriptTag(), "Thai");
    EXPECT_EQ(Part(thai, items[1].begin, items[1].end), "100");
    EXPECT_EQ(items[1].scriptTag(), "Latn");
}

TEST(TextAnalysisTest, KanaAndHanFormOneJapaneseItem) {
    std::vector<TextItem> items;
    TextAnalysis::Itemize("\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002", items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].scriptTag(), "Kana");
    TextAnalysis::Itemize("\u4E2D\u6587", items);
    EXPECT_EQ(items[0].scriptTag(), "Hani");
    TextAnalysis::Itemize("\uAC1C\uC778\uC815\uBCF4", items);
    EXPECT_EQ(items[0].scriptTag(), "Hang");
}

TEST(TextAnalysisTest, ThaiBreaksBetweenWordsAndCjkBetweenCharacters) {
    // "Thai has no spaces": ภาษา|ไทย|ไม่มี|ช่อง|ว่าง by the dictionary, three bytes per
    // code point.
    const std::string thai =
        "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E44\u0E21\u0E48\u0E21\u0E35"
        "\u0E0A\u0E48\u0E2D\u0E07\u0E27\u0E48\u0E32\u0E07";
    std::vector<std::uint32_t> breaks;
    TextAnalysis::LineBreaks(thai, breaks);
    const std::vector<std::uint32_t> words{12, 21, 36, 48, 60};
    EXPECT_EQ(breaks, words);

    // Wrapped in a box about two words wide, every line holds whole words.
    const TextLayout layout = Lay(thai, {75, 400}, true);
    ASSERT_GT(layout.lines.size(), 2u);
    EXPECT_TRUE(layout.fits) << "no word was cut";
    for (const TextLineInfo& line : layout.lines) {
        EXPECT_TRUE(std::count(words.begin(), words.end(), line.byteEnd) == 1) << line.byteEnd;
        EXPECT_TRUE(line.byteBegin == 0 ||
                    std::count(words.begin(), words.end(), line.byteBegin) == 1);
    }

    // Chinese: 隐私政策 between any two characters.
    TextAnalysis::LineBreaks("\u9690\u79C1\u653F\u7B56", breaks);
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{3, 6, 9, 12}));
    // Korean keeps its words whole: 개인정보 처리방침 breaks at the space only.
    TextAnalysis::LineBreaks("\uAC1C\uC778\uC815\uBCF4 \uCC98\uB9AC\uBC29\uCE68", breaks);
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{13, 25}));
    TextAnalysis::LineBreaks("the quick", breaks);
    EXPECT_EQ(breaks, (std::vector<std::uint32_t>{4, 9}));
}

// Thai words the dictionary splits stay whole: a loanword it does not know (its tail "วด์"
// would start a line) and a compound of two words it knows.
TEST(TextAnalysisTest, ThaiKeepsWordsTheDictionaryDoesNotKnowWhole) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"บนคลาวด์ เพื่อ", {"บน", "คลาวด์ ", "เพื่อ"}},
        {"ในข้อกำหนดการให้บริการ", {"ใน", "ข้อกำหนดการ", "ให้", "บริการ"}},
        {"ไมล์", {"ไมล์"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BetweenBreaks(c.text), c.words) << c.text;
    }
}

// Japanese breaks between phrases, never inside a word: not before a word's hiragana ending
// ("動か|そう", "詳|しく"), inside "ください" or after the polite prefix of "お試し".
TEST(TextAnalysisTest, JapaneseBreaksBetweenPhrases) {
    struct Case {
        std::string text;
        std::vector<std::string> phrases;
    };
    const std::vector<Case> cases = {
        {"スワイプでブロックを動かそう。すべてのマスを塗ろう！",
         {"スワイプで", "ブロックを", "動かそう。", "すべての", "マスを", "塗ろう！"}},
        {"壁があると止まります。", {"壁が", "あると", "止まります。"}},
        {"もう一度お試しください。", {"もう一度お試しください。"}},
        {"表示されます。詳しくは", {"表示されます。", "詳しくは"}},
        {"サインインすると、", {"サインインすると、"}},
        {"しばらくしてからもう一度", {"しばらくしてから", "もう一度"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BetweenBreaks(c.text), c.phrases) << c.text;
    }

    // The first tutorial, wrapped and balanced in boxes of any width, keeps "動かそう" whole.
    const std::string tutorial = cases[0].text;
    const std::size_t verb = tutorial.find("動かそう");
    for (const float width : {100.0f, 140.0f, 180.0f, 240.0f}) {
        const TextLayout layout = Lay(tutorial, {width, 400}, true, true);
        EXPECT_GE(layout.lines.size(), 2u) << width;
        for (const TextLineInfo& line : layout.lines) {
            EXPECT_FALSE(line.byteBegin > verb && line.byteBegin < verb + 12) << width;
        }
    }
}

TEST(TextAnalysisTest, UpperCaseFollowsTheLanguage) {
    EXPECT_EQ(TextCase::Upper("accept"), "ACCEPT");
    EXPECT_EQ(TextCase::Upper("kabul ediyorum", "tr"), "KABUL EDİYORUM");
    EXPECT_EQ(TextCase::Upper("kabul ediyorum", "en"), "KABUL EDIYORUM");
    EXPECT_EQ(TextCase::Upper("stra\u00DFe", "de"), "STRASSE");
    EXPECT_EQ(TextCase::Upper("\u0111\u1ED3ng \u00FD", "vi"), "\u0110\u1ED2NG \u00DD");
    EXPECT_EQ(TextCase::Upper("\u0645\u0648\u0627\u0641\u0642", "ar"), "\u0645\u0648\u0627\u0641\u0642")
        << "a script without case is left alone";
    EXPECT_EQ(TextCase::Lower("ACCEPT"), "accept");
}

}  // namespace
}  // namespace vorlix
