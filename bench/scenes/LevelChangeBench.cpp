// Level changes as a player makes them, with the game's services and the renderer on at
// 1080 x 1920: every frame of a restart's and of a next level's fold timed (the run fails when
// one goes over the 16.7 ms budget), and the heap allocations of a change and of a resting
// frame counted.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "flow/LevelGenerator.h"
#include "flow/PlayerPrefsService.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "scenes/GameScenes.h"
#include "services/DataConsent.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

namespace {

namespace fs = std::filesystem;

// What went over its budget, said when the run ends (and failing it): the last run of each
// benchmark, the one reported.
std::map<std::string, std::string>& Failures() {
    static std::map<std::string, std::string> failures;
    return failures;
}

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;
constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;
constexpr std::int32_t FIRST_LEVEL = 11;
// Next levels run 11 to 61 and start again; a restart replays level 11.
constexpr std::int32_t LAST_LEVEL = 61;

enum class Output { None, Offscreen, Window };

// Boards at rest pictured by VORLIX_FOLD_SHOTS, one as each fold starts.
constexpr int MAX_FOLD_SHOTS = 24;

// A window of the game's size on the display, drawn through the renderer a window gets.
struct BenchWindow {
    SDL_Window* window = nullptr;
    BenchWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = SDL_CreateWindow("Vorlix bench", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
        }
    }
    ~BenchWindow() {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The gameplay scene as the game runs it: the platform's services on a data folder of its
// own, analytics agreed to, the scenes registered and level 11 on screen at rest.
struct PlayedGame {
    explicit PlayedGame(Output output) : dir(fs::temp_directory_path() /
                                             ("vorlix-bench-change-" + std::to_string(getpid()))) {
        fs::remove_all(dir);
        std::unique_ptr<Renderer> renderer;
        if (output == Output::Offscreen) {
            auto sdl = SdlRenderer::Offscreen(WIDTH, HEIGHT);
            sdlRenderer = sdl.get();
            renderer = std::move(sdl);
        } else if (output == Output::Window) {
            window = std::make_unique<BenchWindow>();
            if (window->window != nullptr) {
                auto sdl = SdlRenderer::ForWindow(window->window);
                sdlRenderer = sdl.get();
                renderer = std::move(sdl);
            }
        }
        drawn = renderer != nullptr;
        session = std::make_unique<HeadlessSession>(engine, std::move(renderer));
        ServiceSetup setup;
        setup.dataDir = dir / "data";
        setup.headless = output != Output::Window;
        setup.analyticsConsent = [] { return true; };
        InstallPlatformServices(engine, ServiceConfig::Load(VORLIX_SOURCE_ASSETS_DIR, {}),
                                std::move(setup));
        engine.prefs().SetInt(PlayerPrefsService::AUTO_AUTHENTICATE_KEY, 0);
        engine.prefs().SetInt("currentLevel", FIRST_LEVEL);
        engine.prefs().SetInt(DataConsent::PREF_KEY, 1);
        GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
        engine.LoadScene(GameScenes::GAMEPLAY);
        session->runner().Run(120);
        container = engine.FindObjectOfType<ScreenContainer>();
        generator = engine.FindObjectOfType<LevelGenerator>();
    }
    ~PlayedGame() {
        session.reset();
        Gameplay::setModel(nullptr);
        std::error_code error;
        fs::remove_all(dir, error);
    }
    bool ready() const {
        return container != nullptr && generator != nullptr && Gameplay::model() &&
               Gameplay::model()->levelID() == FIRST_LEVEL && !container->isAnimating();
    }
    HeadlessRunner& runner() { return session->runner(); }

    // The level that follows the one in play, delivered as a win delivers it (the level
    // supply's own work is not part of the change).
    void DeliverNext() {
        const std::int32_t level = Gameplay::model()->levelID();
        next = level >= LAST_LEVEL ? FIRST_LEVEL : level + 1;
        engine.prefs().SetInt("currentLevel", next);
        generator->GenerateLevel(next);
    }
    // Asks for the change (a tap does, inside a frame) and runs that frame.
    void ChangeFrame(bool nextLevel) {
        if (nextLevel) {
            GameflowController::Instance().LoadCurrent();
        } else {
            GameflowController::Instance().Restart();
        }
        runner().RunFrame();
    }

    // The remote configuration logs every activation: dropped, by a sink that keeps nothing.
    struct Quiet {
        Quiet() : previous(Log::SetSink([](LogLevel, std::string_view) {})) {}
        ~Quiet() { Log::SetSink(std::move(previous)); }
        Log::Sink previous;
    } quiet;
    fs::path dir;
    std::unique_ptr<BenchWindow> window;
    Engine engine;
    std::unique_ptr<HeadlessSession> session;
    bool drawn = false;
    SdlRenderer* sdlRenderer = nullptr;
    const ScreenContainer* container = nullptr;
    LevelGenerator* generator = nullptr;
    std::int32_t next = FIRST_LEVEL;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The calling thread's processor time: what a frame costs, whether or not the machine's other
// work kept it waiting for a core.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Spread {
    double median, p90, p99, max;
    std::ptrdiff_t over;
};

Spread SpreadOf(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };
    return {at(0.5), at(0.9), at(0.99), times.back(),
            times.end() - std::upper_bound(times.begin(), times.end(), FRAME_BUDGET_MS)};
}

Output OutputOf(benchmark::State& state) {
    return state.range(1) != 0 ? Output::Window : Output::Offscreen;
}

// Every frame of level changes at 1080 x 1920, from the frame of the request to the fold's
// last: restarts of level 11, or next levels from 11 to 61 (then 11 again). Its counters are
// the spread of the frames' wall times and of their thread processor times (cpu_), which a
// loaded machine does not stretch; a frame whose processor time is over the 16.7 ms budget
// fails the run (wall times over it are counted). In a window the X server's own work is not
// in the processor time.
void BM_FoldFrameDrawn(benchmark::State& state) {
    const bool nextLevel = state.range(0) != 0;
    const Output output = OutputOf(state);
    if (output == Output::Window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: start Xvfb and set it");
        return;
    }
    PlayedGame game(output);
    if (!game.drawn || !game.ready()) {
        state.SkipWithError("no renderer, or level 11 is not on screen at rest");
        return;
    }
    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(8192);
    cpuTimes.reserve(8192);
    // The mean time of each frame of a fold, by its place in the fold.
    std::vector<double> byIndex(256, 0.0);
    std::vector<int> countByIndex(256, 0);
    std::vector<int> madeByIndex(256, 0);  // sprite textures and stretched copies made
    double worst = 0.0;
    int worstIndex = 0;
    int index = 0;
    int folds = 0;
    for (auto _ : state) {
        const bool starts = !game.container->isAnimating();
        if (starts) {
            state.PauseTiming();
            if (nextLevel) {
                game.DeliverNext();
            }
            game.runner().Run(2);  // the frames between a win's delivery and the tap
            index = 0;
            state.ResumeTiming();
        }
        const SdlRenderStats made = game.sdlRenderer->stats();
        const double cpuStart = ThreadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        if (starts) {
            game.ChangeFrame(nextLevel);
        } else {
            game.runner().RunFrame();
        }
        const auto end = std::chrono::steady_clock::now();
        const double ms = Milliseconds(end - start);
        times.push_back(ms);
        cpuTimes.push_back(ThreadMilliseconds() - cpuStart);
        folds += starts ? 1 : 0;
        // Pictures of the first fold, and of the board at rest as each of the next folds
        // starts, to set beside another build's.
        if (const char* shots = std::getenv("VORLIX_FOLD_SHOTS"); shots != nullptr) {
            const bool first = times.size() == static_cast<std::size_t>(index) + 1;
            const std::string path =
                std::string(shots) + "/fold-" +
                (first ? std::to_string(index) : "start-" + std::to_string(folds)) + ".png";
            if ((first && index % 6 == 0) || (!first && starts && folds <= MAX_FOLD_SHOTS)) {
                state.PauseTiming();
                game.sdlRenderer->SavePng(path);
                state.ResumeTiming();
            }
        }
        if (index < 256) {
            byIndex[index] += ms;
            ++countByIndex[index];
            const SdlRenderStats& now = game.sdlRenderer->stats();
            madeByIndex[index] += now.spriteTextures - made.spriteTextures +
                                  now.stretchedTextures - made.stretchedTextures;
        }
        if (ms > worst) {
            worst = ms;
            worstIndex = index;
        }
        ++index;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (std::getenv("VORLIX_FOLD_FRAMES") != nullptr) {
        for (std::size_t i = 0; i < byIndex.size() && countByIndex[i] > 0; ++i) {
            std::fprintf(stderr, "fold frame %zu: %.2f ms, %d textures made\n", i,
                         byIndex[i] / countByIndex[i], madeByIndex[i]);
        }
    }
    const Spread wall = SpreadOf(times);
    const Spread cpu = SpreadOf(cpuTimes);
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["median_ms"] = wall.median;
    state.counters["p90_ms"] = wall.p90;
    state.counters["p99_ms"] = wall.p99;
    state.counters["max_ms"] = wall.max;
    state.counters["max_at_frame"] = worstIndex;
    state.counters["over_budget"] = static_cast<double>(wall.over);
    state.counters["cpu_median_ms"] = cpu.median;
    state.counters["cpu_p99_ms"] = cpu.p99;
    state.counters["cpu_max_ms"] = cpu.max;
    state.counters["cpu_over_budget"] = static_cast<double>(cpu.over);
    const std::string name = std::string(nextLevel ? "next level" : "restart") +
                             (output == Output::Window ? " in the window" : " headless");
    Failures().erase(name);
    if (cpu.over > 0) {
        Failures()[name] = ": " + std::to_string(cpu.over) + " of " +
                           std::to_string(times.size()) + " frames cost over 16.7 ms (worst " +
                           std::to_string(cpu.max) + " ms of processor time)";
    }
}
BENCHMARK(BM_FoldFrameDrawn)
    ->ArgNames({"next_level", "window"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Heap allocations of level changes drawn at 1080 x 1920 (the calling thread's: SDL's and the
// C library's included), from the request to the end of the fold, after `warm` changes: a
// restart of level 11, or a next level among 11 to 61 delivered beforehand. Then the resting
// frames after each change.
// WARM_CHANGES are enough for the first levels' textures to have gone unused long enough to
// be let go of, as any session's are after a minute of play: the ones after them reuse what
// those left. The game's own pools grow to the largest board played so far: after
// CYCLE_CHANGES every level of the round has been played once, and what a change then
// allocates is what it costs every time.
constexpr int WARM_CHANGES = 8;
constexpr int CYCLE_CHANGES = LAST_LEVEL - FIRST_LEVEL + 1;
constexpr int COUNTED_CHANGES = 50;

void BM_LevelChangeDrawn(benchmark::State& state) {
    const bool nextLevel = state.range(0) != 0;
    const std::int64_t warmChanges = state.range(1);
    PlayedGame game(Output::Offscreen);
    if (!game.ready()) {
        state.SkipWithError("level 11 is not on screen at rest");
        return;
    }
    const auto change = [&] {
        game.ChangeFrame(nextLevel);
        while (game.container->isAnimating()) {
            game.runner().RunFrame();
        }
        game.runner().Run(2);
    };
    // VORLIX_TRACE_ALLOCATIONS=n names the allocations of the n-th counted change (from 0)
    // and of its resting frames; =all names those of every counted change that allocates,
    // each under the level it brought.
    const char* traced = std::getenv("VORLIX_TRACE_ALLOCATIONS");
    const bool trace = traced != nullptr;
    const bool traceAll = trace && std::string_view(traced) == "all";
    const std::int64_t tracedChange = trace && !traceAll ? std::atoll(traced) : -1;
    std::int64_t allocations = 0;
    std::int64_t resting = 0;
    std::int64_t changes = 0;
    std::int64_t restingFrames = 0;
    int warm = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (nextLevel) {
            game.DeliverNext();
        }
        state.ResumeTiming();
        const bool counted = warm >= warmChanges;
        bench::TraceAllocations(counted && (traceAll || changes == tracedChange));
        const std::int64_t before = bench::AllocationCount();
        change();
        const std::int64_t during = bench::AllocationCount() - before;
        state.PauseTiming();
        const std::int64_t restBefore = bench::AllocationCount();
        game.runner().Run(30);
        const std::int64_t rest = bench::AllocationCount() - restBefore;
        bench::TraceAllocations(false);
        if (counted && traceAll && during + rest > 0) {
            std::fprintf(stderr, "change %lld to level %d: %lld allocations, %lld at rest\n",
                         static_cast<long long>(changes), Gameplay::model()->levelID(),
                         static_cast<long long>(during), static_cast<long long>(rest));
            bench::PrintAllocationSites();
        }
        if (counted) {
            allocations += during;
            resting += rest;
            ++changes;
            restingFrames += 30;
        } else {
            ++warm;
        }
        state.ResumeTiming();
    }
    if (trace) {
        bench::PrintAllocationSites();
    }
    state.counters["allocs_per_change"] =
        changes > 0 ? static_cast<double>(allocations) / static_cast<double>(changes) : -1.0;
    state.counters["allocs_per_resting_frame"] =
        restingFrames > 0 ? static_cast<double>(resting) / static_cast<double>(restingFrames)
                          : -1.0;
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_LevelChangeDrawn)
    ->ArgNames({"next_level", "warm"})
    ->Args({0, WARM_CHANGES})
    ->Args({1, WARM_CHANGES})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(WARM_CHANGES + COUNTED_CHANGES);
BENCHMARK(BM_LevelChangeDrawn)
    ->ArgNames({"next_level", "warm"})
    ->Args({1, CYCLE_CHANGES})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(CYCLE_CHANGES + COUNTED_CHANGES);

}  // namespace
}  // namespace vorlix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, failure] : vorlix::Failures()) {
        std::fprintf(stderr, "over budget, %s%s\n", name.c_str(), failure.c_str());
    }
    return vorlix::Failures().empty() ? 0 : 1;
}
