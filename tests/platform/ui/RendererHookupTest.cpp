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
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix::testing {
namespace {

// Records the calls the drawing system makes.
class RecordingRenderer : public Renderer {
public:
    explicit RecordingRenderer(std::vector<std::string>& journal) : mJournal(journal) {}

    int outputWidth() const override { return 1080; }
    int outputHeight() const override { return 1920; }
    void BeginFrame(const Color&) override { mJournal.push_back("begin"); }
    void Draw(const DrawCommand&) override { ++drawn; }
    void EndFrame() override { mJournal.push_back("end"); }
    bool ReadPixels(Bitmap&) override { return false; }
    bool SavePng(const std::string&) override { return false; }
    TextMeasurer& textMeasurer() override { return measurer; }

    FixedTextMeasurer measurer{0.6f};
    int drawn = 0;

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
        Engine engine;
        HeadlessRunner runner(engine);
        engine.AddSystem(std::make_unique<EndOfFrameMarker>(journal), -1);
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
        EXPECT_FLOAT_EQ(text.layout().extent.x, 90.0f);

        runner.Run(2);
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"begin", "capture", "end", "begin", "capture", "end"}));
        EXPECT_EQ(renderer.drawn, 4);

        draw.setPresents(false);
        journal.clear();
        runner.Run(1);
        EXPECT_EQ(journal, (std::vector<std::string>{"begin", "capture"}));
    }
}

TEST(RendererHookupTest, CanvasesForgetTheMeasurerOfARemovedDrawingSystem) {
    Engine engine;
    HeadlessRunner runner(engine);
    auto& draw = engine.AddSystem(std::make_unique<CanvasDrawSystem>());
    GameObject& root = engine.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    auto& canvas = root.AddComponent<Canvas>();
    EXPECT_EQ(&canvas.textMeasurer(), &draw.textMeasurer());
    engine.RemoveSystem(draw);
    runner.Run(1);
    EXPECT_NE(&canvas.textMeasurer(), nullptr);
    GameObject& label = engine.CreateObject("Label", &root);
    label.AddComponent<RectTransform>();
    EXPECT_EQ(label.AddComponent<Text>("still measured").layout().characters.size(), 14u);
}

}  // namespace
}  // namespace vorlix::testing
