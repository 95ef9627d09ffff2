// The engine's overhead in a frame of the gameplay scene in which nothing happens: a level is
// installed and waits for the player.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/common/AllocationCounter.h"
#include "core/Gameplay.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessRunner.h"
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

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
