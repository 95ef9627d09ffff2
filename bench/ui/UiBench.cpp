// Layout and draw-list building of a gameplay frame: 60 cells, 2 blocks, 30 HUD elements and
// 10 texts, at 1080 × 1920. Reports heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {
namespace {

// The scene each benchmark here builds for itself. The raw pointers refer to objects held by
// `engine`, so they must not outlive it, and `engine` stands before `runner` because the runner is
// constructed from it.
struct Frame {
    Engine engine;
    HeadlessRunner runner{engine};
    CanvasDrawSystem* draw = nullptr;
    std::vector<Image*> cells;
    std::vector<RectTransform*> blocks;
    CanvasGroup* menu = nullptr;
    Image* winIcon = nullptr;

    // Puts both anchors on one point, so `position` is an offset from that point of the parent and
    // `size` does not depend on the parent's size.
    RectTransform& Element(const std::string& name, GameObject& parent, Vector2 position,
                           Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
        GameObject& object = engine.CreateObject(name, &parent);
        auto& rect = object.AddComponent<RectTransform>();
        rect.SetAnchors(anchor, anchor);
        rect.setAnchoredPosition(position);
        rect.setSizeDelta(size);
        return rect;
    }

    Frame() {
        draw = &engine.AddSystem(std::make_unique<CanvasDrawSystem>());
        draw->setOutputSize({1080.0f, 1920.0f});
        engine.AddSystem(std::make_unique<EventSystem>());
        GameObject& root = engine.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        root.AddComponent<Canvas>();

        RectTransform& screen = Element("Screen", root, {}, {});
        screen.Stretch();
        screen.gameObject().AddComponent<CanvasGroup>();
        RectTransform& board = Element("Board", screen.gameObject(), {0, 100}, {780, 1300});
        // Six columns and ten rows at a pitch of 130, centred on the board: cell 0 lies at (-325,
        // -585) and cell 59 at (325, 585).
        for (int i = 0; i < 60; ++i) {
            const Vector2 at{static_cast<float>(i % 6) * 130.0f - 325.0f,
                             static_cast<float>(i / 6) * 130.0f - 585.0f};
            RectTransform& cell = Element("Cell", board.gameObject(), at, {120, 120});
            auto& image = cell.gameObject().AddComponent<Image>(Sprite::Cell, Color::Hex(0x3A6EA5));
            image.setFillMethod(FillMethod::Vertical);
            image.setFillOrigin(FillOrigin::Bottom);
            // Every third cell, 20 of the 60, starts half full, so the list holds both partly and
            // fully filled images from the start.
            image.setFillAmount(i % 3 == 0 ? 0.5f : 1.0f);
            cells.push_back(&image);
        }
        for (int i = 0; i < 2; ++i) {
            RectTransform& block =
                Element("Block", board.gameObject(), {i * 130.0f, 0.0f}, {110, 110});
            block.gameObject().AddComponent<Image>(Sprite::Block, Color::Hex(0xF2C14E));
            block.setRotation(3.0f);
            blocks.push_back(&block);
        }

        RectTransform& hud = Element("Hud", root, {}, {});
        hud.Stretch();
        menu = &hud.gameObject().AddComponent<CanvasGroup>();
        const Sprite icons[] = {Sprite::Restart,     Sprite::Hints,       Sprite::Share,
                                Sprite::SoundOn,     Sprite::SignIn,      Sprite::Leaderboard,
                                Sprite::ChevronLeft, Sprite::ChevronRight};
        // Five rows of six, placed from the middle of the top edge: element 0 is at (-400, -120)
        // and element 29 at (400, -680).
        for (int i = 0; i < 30; ++i) {
            RectTransform& element = Element("Hud" + std::to_string(i), hud.gameObject(),
                                             {static_cast<float>(i % 6) * 160.0f - 400.0f,
                                              -120.0f - static_cast<float>(i / 6) * 140.0f},
                                             {120, 120}, {0.5f, 1.0f});
            auto& image = element.gameObject().AddComponent<Image>(icons[i % 8]);
            // The even elements become buttons, 15 in all; the win icon, at 29, stays a plain
            // image.
            if (i % 2 == 0) {
                element.gameObject().AddComponent<Button>();
            }
            if (i == 29) {
                winIcon = &image;
                image.setSprite(Sprite::Win);
            }
        }
        for (int i = 0; i < 10; ++i) {
            RectTransform& label =
                Element("Text" + std::to_string(i), hud.gameObject(),
                        {0.0f, -900.0f - static_cast<float>(i) * 70.0f}, {800, 60}, {0.5f, 1.0f});
            auto& text =
                label.gameObject().AddComponent<Text>("Level " + std::to_string(i + 1), 44);
            text.setAlignment(TextAnchor::MiddleCenter);
        }
        // Runs a few frames before anything is measured, so that first-frame work stays out of the
        // results.
        runner.Run(3);
    }

    // What animations change between frames: fills, a lean, a fade; no text changes.
    void Animate(int frame) {
        // Runs from 0 to 0.99 and starts again every 100 frames. The cell index wraps at 60
        // instead, so a cell gets another fill each time round: cell 0 gets 0, then 0.6 at frame
        // 60 and 0.2 at frame 120.
        const float t = static_cast<float>(frame % 100) / 100.0f;
        cells[static_cast<std::size_t>(frame % 60)]->setFillAmount(t);
        blocks[0]->setRotation(t * 6.0f - 3.0f);
        menu->setAlpha(0.5f + t * 0.5f);
        winIcon->setFillAmount(t);
    }
};

// Calls the draw system directly, without an engine frame, so only the animation's setters and the
// building of the list are timed.
void BM_LayoutAndDrawList(benchmark::State& state) {
    Frame frame;
    int n = 0;
    frame.Animate(n++);
    // One build before the count is taken, so buffers that grow on first use are not charged to
    // the steady frames.
    frame.draw->BuildDrawList(frame.engine);
    const std::int64_t before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame.Animate(n++);
        frame.draw->BuildDrawList(frame.engine);
        benchmark::DoNotOptimize(frame.draw->drawList().size());
        ++frames;
    }
    // An average over the timed loop, which runs at least once, so the division is never by zero.
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["commands"] = static_cast<double>(frame.draw->drawList().size());
}
BENCHMARK(BM_LayoutAndDrawList)->Unit(benchmark::kMicrosecond);

// A whole headless engine frame around it (input dispatch with no pointer, the engine's own
// steps, layout and the list), for the allocation count of a steady frame.
void BM_EngineFrame(benchmark::State& state) {
    Frame frame;
    int n = 0;
    frame.Animate(n++);
    // Two whole frames before the count, for the same reason as the single build above.
    frame.runner.Run(2);
    const std::int64_t before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame.Animate(n++);
        frame.runner.RunFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// Hit-testing the frame (what every pointer event costs).
void BM_HitTest(benchmark::State& state) {
    // Nothing is animated here: every pass tests the same point against the layout left by the
    // constructor's frames.
    Frame frame;
    auto* events = frame.engine.GetSystem<EventSystem>();
    for (auto _ : state) {
        // The point is halfway across the 1080-wide output and near mid-height, where the board
        // is. DoNotOptimize keeps the unused result from being optimised away.
        benchmark::DoNotOptimize(events->HitTest(frame.engine, {540.0f, 1000.0f}));
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
