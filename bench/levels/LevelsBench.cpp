// The level supply's costs: one generation try, its heap allocations, a whole search range and
// the solver on the handcrafted levels.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/common/AllocationCounter.h"
#include "levels/BakeLevelData.h"
#include "levels/HandcraftedLevels.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelSearch.h"
#include "levels/LevelSolver.h"
#include "levels/LevelSupply.h"

namespace vorlix {
namespace {

// How many tries a level's search typically runs before it finds a level it keeps.
constexpr std::int32_t SEARCH_TRIES = 60;

// Generation tries on the real board and move rule, cycling through the tries a search makes
// (0 to SEARCH_TRIES - 1) on a spread of levels so that every board size and block count is
// in the mix; `generate(level, tryID)` makes one. Counts the heap allocations per try.
template <typename Generate>
void GenerationTries(benchmark::State& state, Generate generate) {
    std::int32_t level = 11;
    std::int32_t tryID = 0;
    std::int64_t tries = 0;
    const std::int64_t before = bench::AllocationCount();
    for (auto _ : state) {
        generate(level, tryID);
        ++tries;
        if (++tryID == SEARCH_TRIES) {
            tryID = 0;
            level = level == 1010 ? 11 : level + 1;
        }
    }
    state.counters["allocs_per_try"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(tries);
}

// One try of the search: into one GeneratedData kept between tries, as the search keeps it,
// so the board is rebuilt in place.
void BM_GenerationTry(benchmark::State& state) {
    GeneratedData data;
    GenerationTries(state, [&](std::int32_t level, std::int32_t tryID) {
        LevelGeneration::InternalGenerateLevel(level, tryID, data);
        benchmark::DoNotOptimize(data.model.get());
    });
}
BENCHMARK(BM_GenerationTry)->Repetitions(9)->ReportAggregatesOnly(true);

// The same tries, each into a new GeneratedData (a baked seed, the first try of a search).
void BM_GenerationTryFresh(benchmark::State& state) {
    GenerationTries(state, [](std::int32_t level, std::int32_t tryID) {
        GeneratedData data = LevelGeneration::InternalGenerateLevel(level, tryID);
        benchmark::DoNotOptimize(data.model.get());
    });
}
BENCHMARK(BM_GenerationTryFresh)->Repetitions(3)->ReportAggregatesOnly(true);

// One try and its judgement, as a frame of the game's search does it.
void BM_SearchStep(benchmark::State& state) {
    LevelSearch search;
    std::int32_t level = 11;
    for (auto _ : state) {
        if (!search.running()) {
            search.Start(level);
            level = level == 10000 ? 11 : level + 1;
        } else {
            search.Step();
        }
    }
}
BENCHMARK(BM_SearchStep);

// The work of `verify 11 10000` without the checks: every level searched to its end.
void BM_SearchRange(benchmark::State& state) {
    const auto last = static_cast<std::int32_t>(state.range(0));
    std::int64_t tries = 0;
    for (auto _ : state) {
        LevelSearch search;
        for (std::int32_t level = 11; level <= last; ++level) {
            search.Start(level);
            search.RunToEnd();
            tries += search.tryCount();
        }
    }
    state.counters["tries"] =
        benchmark::Counter(static_cast<double>(tries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchRange)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SolveHandcrafted(benchmark::State& state) {
    const auto level = static_cast<std::int32_t>(state.range(0));
    std::size_t states = 0;
    for (auto _ : state) {
        auto model = HandcraftedLevels::Create(level);
        const LevelSolver::Result result = LevelSolver::Solve(*model);
        states = result.states;
        benchmark::DoNotOptimize(result.solution.data());
    }
    state.counters["states"] = static_cast<double>(states);
}
BENCHMARK(BM_SolveHandcrafted)->DenseRange(1, 10)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
