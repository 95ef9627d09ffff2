/*
 * Checks how the canvas drawing system works with a renderer: the order of calls in a frame, where
 * canvases get their text measurer, and how a hidden screen is prepared before it shows. A
 * recording renderer stands in for a real one and keeps the commands it is given. It shares a
 * journal with a small engine system that marks the end-of-frame step, so one list shows how their
 * calls interleave. The tests build a small scene, run frames through the headless runner and then
 * read the records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/text/FixedTextMeasurer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix::testing {
namespace {

// Records the calls the drawing system makes.
class RecordingRenderer : public Renderer {
public:
    // Keeps a reference, so the journal has to outlive the renderer.
    explicit RecordingRenderer(std::vector<std::string>& journal) : mJournal(journal) {}

    // The output equals the canvas's reference size, so the scale is 1 and units are pixels.
    int outputWidth() const override { return 1080; }
    int outputHeight() const override { return 1920; }
    void BeginFrame(const Color&) override { mJournal.push_back("begin"); }
    // Draws are counted and kept but not journalled, so the journal holds only the steps of a
    // frame. The commands pile up over frames until a test clears them.
    void Draw(const DrawCommand& command) override {
        ++drawn;
        drawnCommands.push_back(command);
    }
    // Copies the commands, replacing those of an earlier call, so they can be read after the list
    // is gone.
    void Prepare(const DrawList& list) override {
        prepared.assign(list.commands().begin(), list.commands().end());
    }
    void EndFrame() override { mJournal.push_back("end"); }
    bool ReadPixels(Bitmap&) override { return false; }
    bool SavePng(const std::string&) override { return false; }
    // Returns the same member on each call; the first test compares its address with the canvas's
    // measurer.
    TextMeasurer& textMeasurer() override { return measurer; }

    FixedTextMeasurer measurer{0.6f};
    int drawn = 0;
    std::vector<DrawCommand> drawnCommands;
    std::vector<DrawCommand> prepared;

private:
    std::vector<std::string>& mJournal;
};

// Notes the end-of-frame step, where a capture reads the pixels, to place EndFrame after it.
class EndOfFrameMarker : public EngineSystem {
public:
    explicit EndOfFrameMarker(std::vector<std::string>& journal) : mJournal(journal) {}
    void OnEndOfFrame(Engine&) override { mJournal.push_back("capture"); }

private:
    std::vector<std::string>& mJournal;
};

TEST(RendererHookupTest, DrawsThroughTheRendererAndShowsAfterTheEndOfFrame) {
    std::vector<std::string> journal;
    RecordingRenderer renderer(journal);
    {
        // The inner scope ends the engine, whose systems point at the renderer and the journal,
        // before either of those goes.
        Engine engine;
        HeadlessRunner runner(engine);
        engine.AddSystem(std::make_unique<EndOfFrameMarker>(journal), -1);
        // The engine owns the system; the reference is kept to switch presenting off later.
        auto& draw = engine.AddSystem(std::make_unique<CanvasDrawSystem>(&renderer));
        GameObject& root = engine.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        auto& canvas = root.AddComponent<Canvas>();
        GameObject& box = engine.CreateObject("Box", &root);
        box.AddComponent<RectTransform>();
        box.AddComponent<Image>();
        GameObject& label = engine.CreateObject("Label", &root);
        label.AddComponent<RectTransform>().setSizeDelta({400, 100});
        auto& text = label.AddComponent<Text>("abc", 50);

        // The canvas takes the renderer's output and measures with the renderer's fonts.
        EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.0f);
        EXPECT_EQ(&canvas.textMeasurer(), &renderer.measurer);
        // Three characters at size 50, each 0.6 of the size wide: 3 * 50 * 0.6 = 90.
        EXPECT_FLOAT_EQ(text.layout().extent.x, 90.0f);

        runner.Run(2);
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"begin", "capture", "end", "begin", "capture", "end"}));
        // Two frames, with the box and the label drawn once in each.
        EXPECT_EQ(renderer.drawn, 4);

        // Without presenting, a frame still begins and reaches its end-of-frame step, but EndFrame
        // is not called.
        draw.setPresents(false);
        journal.clear();
        runner.Run(1);
        EXPECT_EQ(journal, (std::vector<std::string>{"begin", "capture"}));
    }
}

TEST(RendererHookupTest, CanvasesForgetTheMeasurerOfARemovedDrawingSystem) {
    Engine engine;
    HeadlessRunner runner(engine);
    // With no renderer given, the system supplies a measurer of its own, and the canvas picks that
    // one up.
    auto& draw = engine.AddSystem(std::make_unique<CanvasDrawSystem>());
    GameObject& root = engine.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    auto& canvas = root.AddComponent<Canvas>();
    EXPECT_EQ(&canvas.textMeasurer(), &draw.textMeasurer());
    // The canvas must let go of the removed system's measurer here; draw is not used after this
    // line.
    engine.RemoveSystem(draw);
    runner.Run(1);
    EXPECT_NE(&canvas.textMeasurer(), nullptr);
    GameObject& label = engine.CreateObject("Label", &root);
    label.AddComponent<RectTransform>();
    // The text is added after the removal, so its layout needs another measurer; the 14 characters
    // include the space.
    EXPECT_EQ(label.AddComponent<Text>("still measured").layout().characters.size(), 14u);
}

TEST(RendererHookupTest, AHiddenScreenIsPreparedAsItWillShowAndNothingElseIs) {
    // A screen under a transition: its group is at alpha 0, beside a shown image.
    std::vector<std::string> journal;
    RecordingRenderer renderer(journal);
    Engine engine;
    HeadlessRunner runner(engine);
    auto& draw = engine.AddSystem(std::make_unique<CanvasDrawSystem>(&renderer));
    GameObject& root = engine.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& shown = engine.CreateObject("Shown", &root);
    shown.AddComponent<RectTransform>().setSizeDelta({10, 10});
    shown.AddComponent<Image>().setColor(Color::Hex(0x00FF00));
    GameObject& screen = engine.CreateObject("Screen", &root);
    screen.AddComponent<RectTransform>().setAnchoredPosition({100, 0});
    screen.AddComponent<CanvasGroup>().setAlpha(0.0f);
    GameObject& cell = engine.CreateObject("Cell", &screen);
    cell.AddComponent<RectTransform>().setSizeDelta({40, 30});
    // An alpha of 0.5 tells the cases apart: times the group's 0 it would be 0, times the 1 it
    // will have it stays 0.5.
    cell.AddComponent<Image>().setColor(Color::Hex(0xFF0000).WithAlpha(0.5f));

    // Comes before the first frame, so the command cannot be left over from drawing. Only the cell
    // lies under the screen object, which has no image itself, hence one command.
    draw.Prepare(engine, screen);
    ASSERT_EQ(renderer.prepared.size(), 1u);
    // A copy, to be compared with what is drawn two frames later.
    const DrawCommand prepared = renderer.prepared[0];
    EXPECT_EQ(prepared.color.Rgb24(), 0xFF0000u);
    EXPECT_FLOAT_EQ(prepared.color.a, 0.5f);  // the image's own alpha; the group's as it will be

    runner.Run(1);  // while hidden, only the shown image is drawn
    ASSERT_EQ(renderer.drawnCommands.size(), 1u);
    EXPECT_EQ(renderer.drawnCommands[0].color.Rgb24(), 0x00FF00u);

    // Revealed, it is drawn as it was prepared.
    screen.GetComponent<CanvasGroup>()->setAlpha(1.0f);
    // Drops the hidden frame's command, so the two counted next belong to the revealed frame.
    renderer.drawnCommands.clear();
    runner.Run(1);
    ASSERT_EQ(renderer.drawnCommands.size(), 2u);
    // Siblings are drawn in order, so the shown image is at 0 and the cell at 1.
    const DrawCommand& revealed = renderer.drawnCommands[1];
    EXPECT_EQ(revealed.dest, prepared.dest);
    EXPECT_EQ(revealed.color.Rgb24(), prepared.color.Rgb24());
    EXPECT_FLOAT_EQ(revealed.color.a, prepared.color.a);
}

}  // namespace
}  // namespace vorlix::testing
