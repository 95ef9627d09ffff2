// The gameplay scene's costs: a frame in which nothing happens (a level is installed and waits
// for the player), and the headless start-up to the first drawn frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/common/AllocationCounter.h"
#include "core/Gameplay.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/sdl/SdlRenderer.h"
#include "scenes/GameScenes.h"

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

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
