// The gameplay scene's costs: a frame in which nothing happens (a level is installed and waits
// for the player), and the headless start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/sdl/SdlRenderer.h"
#include "scenes/GameScenes.h"
#include "ui/ScreenContainer.h"
#include "ui/UIView.h"

namespace vorlix {
namespace {

void BM_IdleGameplayFrame(benchmark::State& state) {
    Engine engine;
    GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
    engine.LoadScene(GameScenes::GAMEPLAY);
    HeadlessRunner runner(engine);
    runner.Run(10);  // level 1 is installed in the first frame
    if (!Gameplay::model()) {
        state.SkipWithError("no level installed");
        return;
    }
    const std::int64_t before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        runner.RunFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    Gameplay::setModel(nullptr);
}
BENCHMARK(BM_IdleGameplayFrame);

// From nothing to the first drawn frame of the headless game: engine, offscreen renderer
// (fonts, sprites), systems, the gameplay scene with its seed table, and one frame.
void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Engine engine;
        HeadlessSession session(engine, SdlRenderer::Offscreen(540, 960));
        GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
        engine.LoadScene(GameScenes::GAMEPLAY);
        session.runner().RunFrame();
        benchmark::DoNotOptimize(Gameplay::model().get());
        Gameplay::setModel(nullptr);
    }
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond);

// The gameplay scene without a renderer, with level 11 (a 5 x 8 board) folded in; its screen
// container, or none (and the benchmark skipped) when that board is not on screen.
const ScreenContainer* StartAtLevel11(benchmark::State& state, Engine& engine,
                                      HeadlessSession& session) {
    engine.prefs().SetInt("currentLevel", 11);
    GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
    engine.LoadScene(GameScenes::GAMEPLAY);
    session.runner().Run(120);
    const ScreenContainer* container = engine.FindObjectOfType<ScreenContainer>();
    if (!Gameplay::model() || container == nullptr ||
        Gameplay::model()->map().size() != Coords{5, 8}) {
        state.SkipWithError("level 11 is not a 5 x 8 board on screen");
        return nullptr;
    }
    return container;
}

// Frames of the gameplay scene while the fold swaps in a 5 x 8 board (level 11): the engine,
// the board's animations and the canvas layout with its draw list, without the renderer.
void BM_FoldFrameLogic(benchmark::State& state) {
    Engine engine;
    HeadlessSession session(engine, nullptr);
    const ScreenContainer* container = StartAtLevel11(state, engine, session);
    if (container == nullptr) {
        return;
    }
    std::int64_t folds = 0;
    for (auto _ : state) {
        if (!container->isAnimating()) {
            state.PauseTiming();
            GameflowController::Instance().Restart();  // a new board screen and its fold
            ++folds;
            state.ResumeTiming();
        }
        session.runner().RunFrame();
    }
    state.counters["folds"] = static_cast<double>(folds);
    Gameplay::setModel(nullptr);
}
BENCHMARK(BM_FoldFrameLogic)->Unit(benchmark::kMicrosecond);

// Frames of the full gameplay scene (a 5 x 8 board, the HUD with its selector and hint strip)
// during the win animation: the blocks fade, the HUD's win sequence runs, the win sound is
// due. Each win is set up untimed: a restart, its fold, and the level's solution played.
void BM_WinAnimationFrameLogic(benchmark::State& state) {
    Engine engine;
    HeadlessSession session(engine, nullptr);
    const ScreenContainer* container = StartAtLevel11(state, engine, session);
    UIView* view = engine.FindObjectOfType<UIView>();
    if (container == nullptr || view == nullptr || !Gameplay::model()->solution()) {
        if (container != nullptr) {
            state.SkipWithError("level 11 has no solution or the HUD is missing");
        }
        return;
    }
    const std::vector<Coords> solution = *Gameplay::model()->solution();
    bool animating = false;
    view->OnWinAnimationComplete.Add([&] { animating = false; });
    auto win = [&] {
        GameflowController::Instance().Restart();
        while (container->isAnimating()) {
            session.runner().RunFrame();
        }
        for (Coords move : solution) {
            Gameplay::model()->Move(move);
            session.runner().RunFrame();
        }
        animating = true;
    };

    std::int64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!animating) {
            win();
            // The win's own frame starts its tasks; the steady frames follow.
            session.runner().RunFrame();
        }
        const std::int64_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        session.runner().RunFrame();
        const auto end = std::chrono::steady_clock::now();
        allocs += bench::AllocationCount() - before;
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    Gameplay::setModel(nullptr);
}
BENCHMARK(BM_WinAnimationFrameLogic)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
