#include "platform/backends/sdl/SdlFonts.h"
#include "platform/backends/sdl/SdlFontFiles.h"
#include "platform/text/TextLanguage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/text/TextBlock.h"

namespace vorlix {
namespace {

TEST(SdlTextTest, DefaultFacesLoadAndMeasureLikeText) {
    SdlFonts fonts;
    ASSERT_TRUE(fonts.loaded(FONT_REGULAR)) << "install fonts-dejavu-core";
    ASSERT_TRUE(fonts.loaded(FONT_BOLD));
    const FontMetrics m = fonts.Metrics(FONT_REGULAR, 32);
    EXPECT_GT(m.ascent, 20.0f);
    EXPECT_GT(m.descent, 3.0f);
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 1.0f);
    EXPECT_GT(fonts.Width(FONT_REGULAR, 32, "WWW"), fonts.Width(FONT_REGULAR, 32, "iii"));
    EXPECT_GT(fonts.Width(FONT_BOLD, 32, "Level"), fonts.Width(FONT_REGULAR, 32, "Level"));
    EXPECT_GT(fonts.Width(FONT_REGULAR, 64, "Level"), fonts.Width(FONT_REGULAR, 32, "Level"));
    EXPECT_FLOAT_EQ(fonts.Width(FONT_REGULAR, 32, ""), 0.0f);
}

// A face keeps a few sizes open and resizes the least recently used one: whichever size it
// happens to hold, each measures as a face opened at that size alone.
TEST(SdlTextTest, AFaceMeasuresEverySizeAsIfOpenedAtItAlone) {
    const char* text = "Swipe to paint every cell";
    const int sizes[] = {12, 30, 12, 50, 70, 12, 30, 90, 50, 12, 13, 12};
    SdlFonts shared;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        SdlFonts alone;
        EXPECT_FLOAT_EQ(shared.Width(FONT_REGULAR, size, text), alone.Width(FONT_REGULAR, size, text));
        EXPECT_FLOAT_EQ(shared.Metrics(FONT_BOLD, size).lineHeight,
                        alone.Metrics(FONT_BOLD, size).lineHeight);
        EXPECT_EQ(TTF_FontHeight(shared.Get(FONT_REGULAR, size)),
                  TTF_FontHeight(alone.Get(FONT_REGULAR, size)));
    }
}

TEST(SdlTextTest, LayoutWithRealFontsIsMonotonicAndAutoSizeShrinksToFit) {
    SdlFonts fonts;
    TextBlock block;
    block.SetText("Hello, world. Swipe to paint every cell!");
    block.SetFontSize(40);
    block.SetBoxSize({300, 60});
    const TextLayout& natural = block.Layout(fonts);
    ASSERT_EQ(natural.lines.size(), 1u);
    EXPECT_GT(natural.extent.x, 300.0f);
    EXPECT_FALSE(natural.fits);
    for (std::size_t i = 1; i < natural.characters.size(); ++i) {
        EXPECT_GE(natural.characters[i].x, natural.characters[i - 1].x);
        EXPECT_NEAR(natural.characters[i].x,
                    natural.characters[i - 1].x + natural.characters[i - 1].advance, 0.01f);
    }
    const TextCharInfo& last = natural.characters.back();
    EXPECT_NEAR(last.x + last.advance, natural.lines[0].width, 0.5f);

    block.SetAutoSize(true, 10, 40);
    const TextLayout& fitted = block.Layout(fonts);
    EXPECT_TRUE(fitted.fits);
    EXPECT_LT(fitted.fontSize, 40);
    EXPECT_GE(fitted.fontSize, 10);
    EXPECT_LE(fitted.extent.x, 300.0f);
    EXPECT_GT(fonts.Width(FONT_REGULAR, fitted.fontSize + 1, block.text()), 300.0f)
        << "one size larger would not fit";
}

TEST(SdlTextTest, AMissingFontIsReportedAndFallsBack) {
    LogCapture log;
    SdlFonts fonts("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf");
    EXPECT_GE(log.Count(LogLevel::Error), 2u);
    bool named = false;
    for (const auto& entry : log.entries()) {
        named = named || entry.message.find("/nonexistent/Regular.ttf") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the error names the missing file";
    EXPECT_FALSE(fonts.loaded(FONT_REGULAR));
    EXPECT_FALSE(fonts.loaded(FONT_BOLD));
    // A system font stands in (or fixed advances when there is none): text still lays out.
    EXPECT_GT(fonts.Width(FONT_BOLD, 20, "abc"), 0.0f);

    const FontId extra = fonts.AddFont("/nonexistent/Extra.ttf", "Arab", true);
    EXPECT_FALSE(fonts.loaded(extra));
    EXPECT_GT(fonts.Width(extra, 20, "abc"), 0.0f);
    EXPECT_GT(fonts.Width(999, 20, "abc"), 0.0f) << "an unknown id measures as regular";
}

TEST(SdlTextTest, StyledFontsFindAFacePerScriptAndShapeIt) {
    SdlFonts fonts;
    const FontId arabic = StyledFont(FontScript::Arabic, FontWeight::Bold);
    const FontId face = fonts.FaceFor(arabic, "Arab", true, 0x0627);
    ASSERT_NE(fonts.path(face).find("NotoSansArabic-Bold"), std::string::npos)
        << fonts.path(face) << " (install fonts-noto-core)";
    // Shaped: lam and alef join into one ligature narrower than the two letters apart.
    EXPECT_LT(fonts.Width(face, 40, "\u0644\u0627"),
              fonts.Width(face, 40, "\u0644") + fonts.Width(face, 40, "\u0627") - 1.0f);
    EXPECT_EQ(fonts.FaceFor(arabic, "Arab", true, 0x0627), face) << "found once";
    EXPECT_NE(fonts.path(fonts.FaceFor(StyledFont(FontScript::Japanese, FontWeight::Regular),
                                       "Hani", false, 0x65E5))
                  .find("NotoSansCJK"),
              std::string::npos)
        << "install fonts-noto-cjk";
    EXPECT_EQ(fonts.FaceFor(FONT_REGULAR, "Latn", false, 'a'), FONT_REGULAR)
        << "the game's own Latin text keeps its face";
}

// Font files are read from memory: every stream over a file gives its bytes, to the end; a
// file that cannot be read gives none, and one with nothing in it is read as a file.
TEST(SdlTextTest, FontFilesReadAsTheirBytes) {
    const std::string dir = ::testing::TempDir();
    const std::string file = dir + "/vorlix-font-bytes.bin";
    const std::string empty = dir + "/vorlix-font-empty.bin";
    const std::string bytes = std::string("OTTO\0\1", 6) + std::string(5000, 'x') + "end";
    SDL_RWops* out = SDL_RWFromFile(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    SDL_RWwrite(out, bytes.data(), 1, bytes.size());
    SDL_RWclose(out);
    SDL_RWclose(SDL_RWFromFile(empty.c_str(), "wb"));

    SdlFontFiles files;
    for (int open = 0; open < 2; ++open) {
        SDL_RWops* in = files.Open(file);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(SDL_RWsize(in), static_cast<Sint64>(bytes.size()));
        std::string read(bytes.size() + 10, '?');
        EXPECT_EQ(SDL_RWread(in, read.data(), 1, read.size()), bytes.size());
        read.resize(bytes.size());
        EXPECT_EQ(read, bytes);
        SDL_RWclose(in);
    }
    EXPECT_EQ(files.Open(dir + "/no-such-font.ttf"), nullptr);
    SDL_RWops* none = files.Open(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(SDL_RWsize(none), 0);
    SDL_RWclose(none);
    std::remove(file.c_str());
    std::remove(empty.c_str());
}

// Faces read from one file share its open fonts, each shaping in its own script and
// direction: measured in turn, each measures as it would alone.
TEST(SdlTextTest, FacesOfOneFileEachKeepTheirOwnShaping) {
    const std::string arabicFile = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
    const auto faces = [&](SdlFonts& fonts) {
        return std::vector<FontId>{
            fonts.AddFont(arabicFile, "Arab", true), fonts.AddFont(arabicFile),
            // Falls back to the regular face's file, shaping as Arabic all the same.
            fonts.AddFont("/nonexistent/Arabic.ttf", "Arab", true), FONT_REGULAR};
    };
    LogCapture log;  // the missing file is an error, as it should be
    SdlFonts shared;
    const std::vector<FontId> sharing = faces(shared);
    ASSERT_TRUE(shared.loaded(sharing[0])) << "install fonts-noto-core";
    const char* texts[] = {"\u0644\u0627 \u0628\u064A\u062A", "Level 12"};
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < sharing.size(); ++i) {
            for (const char* text : texts) {
                SCOPED_TRACE(std::to_string(i) + ": " + text);
                SdlFonts alone;
                const FontId face = faces(alone)[i];
                const int size = 30 + round;
                EXPECT_FLOAT_EQ(shared.Width(sharing[i], size, text), alone.Width(face, size, text));
            }
        }
    }
    EXPECT_LT(shared.Width(sharing[0], 40, "\u0644\u0627"), shared.Width(sharing[1], 40, "\u0644\u0627"))
        << "only the Arabic face joins lam and alef";
}

TEST(SdlTextTest, HanCharactersTakeTheFaceOfTheTextsLanguage) {
    // The collection's faces, as fontconfig numbers them.
    const struct {
        const char* language;
        int index;
    } cases[] = {{"ja", 0}, {"ko", 1}, {"zh", 2}, {"zh_CN", 2}, {"en", 2}, {"zh_TW", 3}};
    for (const auto& c : cases) {
        TextLanguage::Set(c.language);
        SdlFonts fonts;
        // "利用規約": Han characters alone, in a font chosen for no script.
        const FontId face = fonts.FaceFor(StyledFont(FontScript::Any, FontWeight::Regular), "Hani",
                                          false, 0x5229);
        ASSERT_NE(fonts.path(face).find("NotoSansCJK"), std::string::npos)
            << c.language << ": " << fonts.path(face) << " (install fonts-noto-cjk)";
        EXPECT_EQ(fonts.faceIndex(face), c.index) << c.language;
        // A font named for a script keeps that script's forms whatever the language.
        const FontId chinese = fonts.FaceFor(StyledFont(FontScript::Chinese, FontWeight::Regular),
                                             "Hani", false, 0x5229);
        EXPECT_EQ(fonts.faceIndex(chinese), 2) << c.language;
    }
    TextLanguage::Set("");
}

TEST(SdlTextTest, CharactersAFaceCannotDrawAreNoted) {
    SdlFonts fonts;
    fonts.Width(FONT_REGULAR, 20, "Accept \u00c4\u00d6 \u041f\u0420\u0418\u041d\u042f\u0422\u042c");
    EXPECT_TRUE(fonts.missingGlyphs().empty()) << *fonts.missingGlyphs().begin();
    fonts.Width(FONT_REGULAR, 20, "\u5229\u7528 \u0e01");  // DejaVu has neither Han nor Thai
    ASSERT_EQ(fonts.missingGlyphs().size(), 3u);
    EXPECT_EQ(fonts.missingGlyphs().begin()->rfind("U+0E01 ", 0), 0u) << *fonts.missingGlyphs().begin();
    EXPECT_NE(fonts.missingGlyphs().begin()->find("DejaVuSans.ttf"), std::string::npos);
}

TEST(SdlTextTest, AMixedLineIsDrawnInRunsOfItsScripts) {
    SdlFonts fonts;
    TextBlock block;
    // Hindi with digits and an English name.
    block.SetText("\u0938\u094D\u0924\u0930 12 Vorlix \u0915\u093F");
    block.SetFont(StyledFont(FontScript::Devanagari, FontWeight::Regular));
    block.SetFontSize(40);
    block.SetBoxSize({1000, 100});
    const TextLayout& layout = block.Layout(fonts);
    ASSERT_EQ(layout.runs.size(), 3u);
    EXPECT_NE(fonts.path(layout.runs[0].face).find("Devanagari"), std::string::npos);
    EXPECT_EQ(layout.runs[0].byteEnd - layout.runs[0].byteBegin, 16u)
        << "the digits stay in the Devanagari face, which has them";
    EXPECT_EQ(fonts.path(layout.runs[1].face).find("Devanagari"), std::string::npos)
        << "the Latin word has a Latin face";
    EXPECT_EQ(layout.runs[2].face, layout.runs[0].face);
    EXPECT_FLOAT_EQ(layout.runs[2].x, layout.runs[0].width + layout.runs[1].width);
}

}  // namespace
}  // namespace vorlix
