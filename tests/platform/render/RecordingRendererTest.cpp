/*
 * Checks a renderer that keeps the list it was given instead of making pixels: frames go in
 * through DrawFrame and EndFrame, and the test reads the last one back.
 */
#include "platform/render/RecordingRenderer.h"

#include <gtest/gtest.h>

#include "platform/text/TextBlock.h"

namespace vorlix {
namespace {

TEST(RecordingRendererTest, AFrameKeepsItsClearColourAndCommandsInOrderAndCannotBeCaptured) {
    RecordingRenderer renderer(540, 960);
    TextBlock label;
    label.SetText("abc");
    DrawList list;
    list.SetClearColor(Color::Hex(0x102030));
    list.AddFill({0, 0, 10, 10}, Color::White());
    list.AddText(label, {5, 5}, Color::Black());
    // The same list goes in twice, so commands carried over from the first frame would make four
    // instead of two.
    for (int frame = 0; frame < 2; ++frame) {
        renderer.DrawFrame(list);
        renderer.EndFrame();
    }
    EXPECT_EQ(renderer.framesShown(), 2);
    ASSERT_EQ(renderer.frame().size(), 2u) << "each frame starts empty";
    EXPECT_EQ(renderer.frame().clearColor(), Color::Hex(0x102030));
    EXPECT_EQ(renderer.frame().commands()[1].kind, DrawKind::Text);
    EXPECT_EQ(label.Layout(renderer.textMeasurer()).characters.size(), 3u);

    LogCapture log;
    Bitmap pixels;
    EXPECT_FALSE(renderer.ReadPixels(pixels));
    EXPECT_FALSE(renderer.SavePng("/tmp/never.png"));
    // Both captures fail, yet together they log a single error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace vorlix
