/*
 * Runs text measuring and layout against real font files loaded through SDL, where exact widths
 * depend on the installed faces. The checks therefore compare measurements with one another or
 * with loose bounds. They go from single widths, through a text block that is laid out at a fixed
 * size and then shrunk to its box, to fonts whose files are missing.
 */
#include "platform/sdl/SdlFonts.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/render/TextBlock.h"

namespace vorlix {
namespace {

TEST(SdlTextTest, DefaultFacesLoadAndMeasureLikeText) {
    SdlFonts fonts;
    ASSERT_TRUE(fonts.loaded(FONT_REGULAR)) << "install fonts-dejavu-core";
    ASSERT_TRUE(fonts.loaded(FONT_BOLD));
    const FontMetrics m = fonts.Metrics(FONT_REGULAR, 32);
    EXPECT_GT(m.ascent, 20.0f);
    EXPECT_GT(m.descent, 3.0f);
    // One unit of slack leaves room for rounding in the metrics.
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 1.0f);
    EXPECT_GT(fonts.Width(FONT_REGULAR, 32, "WWW"), fonts.Width(FONT_REGULAR, 32, "iii"));
    EXPECT_GT(fonts.Width(FONT_BOLD, 32, "Level"), fonts.Width(FONT_REGULAR, 32, "Level"));
    EXPECT_GT(fonts.Width(FONT_REGULAR, 64, "Level"), fonts.Width(FONT_REGULAR, 32, "Level"));
    EXPECT_FLOAT_EQ(fonts.Width(FONT_REGULAR, 32, ""), 0.0f);
}

TEST(SdlTextTest, LayoutWithRealFontsIsMonotonicAndAutoSizeShrinksToFit) {
    SdlFonts fonts;
    TextBlock block;
    block.SetText("Hello, world. Swipe to paint every cell!");
    block.SetFontSize(40);
    block.SetBoxSize({300, 60});
    const TextLayout& natural = block.Layout(fonts);
    // The line is wider than the box yet stays whole, so the block does not wrap here; the
    // assertion also guards lines[0] below.
    ASSERT_EQ(natural.lines.size(), 1u);
    EXPECT_GT(natural.extent.x, 300.0f);
    EXPECT_FALSE(natural.fits);
    for (std::size_t i = 1; i < natural.characters.size(); ++i) {
        EXPECT_GE(natural.characters[i].x, natural.characters[i - 1].x);
        // Each character starts where the one before it ends, so no gap or overlap builds up along
        // the line.
        EXPECT_NEAR(natural.characters[i].x,
                    natural.characters[i - 1].x + natural.characters[i - 1].advance, 0.01f);
    }
    const TextCharInfo& last = natural.characters.back();
    EXPECT_NEAR(last.x + last.advance, natural.lines[0].width, 0.5f);

    // The upper limit is the size that just overflowed, so the fitted size has to be below 40.
    block.SetAutoSize(true, 10, 40);
    const TextLayout& fitted = block.Layout(fonts);
    EXPECT_TRUE(fitted.fits);
    EXPECT_LT(fitted.fontSize, 40);
    EXPECT_GE(fitted.fontSize, 10);
    EXPECT_LE(fitted.extent.x, 300.0f);
    // Shows that the largest fitting size was chosen, not just one that fits.
    EXPECT_GT(fonts.Width(FONT_REGULAR, fitted.fontSize + 1, block.text()), 300.0f)
        << "one size larger would not fit";
}

TEST(SdlTextTest, AMissingFontIsReportedAndFallsBack) {
    // Has to exist before the fonts, whose constructor logs the errors.
    LogCapture log;
    SdlFonts fonts("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf");
    // At least one error for each of the two files; the fallback may log more.
    EXPECT_GE(log.Count(LogLevel::Error), 2u);
    bool named = false;
    for (const auto& entry : log.entries()) {
        named = named || entry.message.find("/nonexistent/Regular.ttf") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the error names the missing file";
    // loaded() tells whether the requested file was opened, so it stays false even though a
    // fallback measures the text.
    EXPECT_FALSE(fonts.loaded(FONT_REGULAR));
    EXPECT_FALSE(fonts.loaded(FONT_BOLD));
    // A system font stands in (or fixed advances when there is none): text still lays out.
    EXPECT_GT(fonts.Width(FONT_BOLD, 20, "abc"), 0.0f);

    // A failed AddFont still returns an id that can be measured with.
    const FontId extra = fonts.AddFont("/nonexistent/Extra.ttf", "Arab", true);
    EXPECT_FALSE(fonts.loaded(extra));
    EXPECT_GT(fonts.Width(extra, 20, "abc"), 0.0f);
    EXPECT_GT(fonts.Width(999, 20, "abc"), 0.0f) << "an unknown id measures as regular";
}

}  // namespace
}  // namespace vorlix
