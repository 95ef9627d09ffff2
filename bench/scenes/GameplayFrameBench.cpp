// The gameplay scene's costs: a frame at rest and the fold's frames, drawn as the game draws
// them; the game's command from start to its first frame, headless and in a window; and the
// scene's logic alone during a fold and a win.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "flow/LevelGenerator.h"
#include "hints/HintsModel.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "scenes/GameScenes.h"
#include "ui/ScreenContainer.h"
#include "ui/UIView.h"

extern char** environ;

namespace vorlix {
namespace {

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;

// The gameplay scene drawn through the canvas draw system into SDL's software renderer at
// 1080 x 1920, as the headless game draws it.
struct DrawnGame {
    Engine engine;
    SdlRenderer* renderer = nullptr;
    std::unique_ptr<HeadlessSession> session;

    explicit DrawnGame(std::int32_t level) {
        auto offscreen = SdlRenderer::Offscreen(WIDTH, HEIGHT);
        renderer = offscreen.get();
        session = std::make_unique<HeadlessSession>(engine, std::move(offscreen));
        engine.prefs().SetInt("currentLevel", level);
        GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
        engine.LoadScene(GameScenes::GAMEPLAY);
    }
    ~DrawnGame() {
        session.reset();
        Gameplay::setModel(nullptr);
    }
    HeadlessRunner& runner() { return session->runner(); }
};

// A frame at rest, drawn: the level is on screen, nobody touches it; particles drift and
// rings pulse. Levels 1 (a small board) and 11 and 30 (bigger boards with more on them).
void BM_IdleFrame(benchmark::State& state) {
    DrawnGame game(static_cast<std::int32_t>(state.range(0)));
    game.runner().Run(240);  // the level is searched or read, folded in and at rest
    const ScreenContainer* container = game.engine.FindObjectOfType<ScreenContainer>();
    if (game.renderer == nullptr || !Gameplay::model() || container == nullptr ||
        container->isAnimating()) {
        state.SkipWithError("no level at rest on screen");
        return;
    }
    if (state.range(1) != 0) {
        // The hint strip on show: arrows turned to the solution's moves.
        HintsModel* hints = game.engine.FindObjectOfType<HintsModel>();
        if (hints == nullptr || !hints->isAvailable()) {
            state.SkipWithError("the level has no hints");
            return;
        }
        hints->setIsVisible(true);
        game.runner().Run(120);
    }
    const SdlRenderer::Stats start = game.renderer->stats();
    const std::int64_t before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        game.runner().RunFrame();
        ++frames;
    }
    const SdlRenderer::Stats& end = game.renderer->stats();
    const double n = static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - before) / n;
    state.counters["texture_mb"] = static_cast<double>(end.textureBytes) / 1e6;
    state.counters["direct_blends"] =
        static_cast<double>(end.directBlends - start.directBlends) / n;
    state.counters["full_frames"] = static_cast<double>(end.fullFrames - start.fullFrames) / n;
    state.counters["redrawn_share"] =
        (static_cast<double>(end.redrawnPixels - start.redrawnPixels) +
         static_cast<double>(end.fullFrames - start.fullFrames) * WIDTH * HEIGHT) /
        (n * WIDTH * HEIGHT);
}
BENCHMARK(BM_IdleFrame)
    ->ArgNames({"level", "hints"})
    ->Args({1, 0})
    ->Args({11, 0})
    ->Args({11, 1})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond);

// Runs the game's executable with `arguments` (output discarded) and returns its exit status,
// or -1 when it could not be started.
int RunGame(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = VORLIX_GAME_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole command, as a player or a script starts it: the process starting (libraries
// loaded), the engine, renderer and scene built, one frame drawn (headless) or shown in a
// window, and the process ending. `window` needs a display (DISPLAY, e.g. Xvfb).
void GameCommandToFirstFrame(benchmark::State& state, bool window) {
    if (window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: start Xvfb and set it");
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorlix-bench-" + std::to_string(getpid()));
    std::vector<std::string> arguments = {"--data-dir",  (dir / "data").string(),
                                          "--cache-dir", (dir / "cache").string(),
                                          "--frames",    "1"};
    if (window) {
        arguments.insert(arguments.end(), {"--window", "540x960"});
    } else {
        arguments.insert(arguments.end(), {"--headless"});
    }
    for (auto _ : state) {
        if (RunGame(arguments) != 0) {
            state.SkipWithError("the game did not run");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}

void BM_HeadlessCommandToFirstFrame(benchmark::State& state) {
    GameCommandToFirstFrame(state, false);
}
BENCHMARK(BM_HeadlessCommandToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WindowCommandToFirstFrame(benchmark::State& state) {
    GameCommandToFirstFrame(state, true);
}
BENCHMARK(BM_WindowCommandToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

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

// Heap allocations (malloc and operator new) of a level change in the game with warm pools,
// from the request to the end of its fold, without a renderer: a restart of level 11, and a
// change to the next level whose board has already been delivered (levels 11 and 12 in
// turn; the level supply's own work is not part of the change).
void BM_LevelChangeInGame(benchmark::State& state) {
    const bool nextLevel = state.range(0) != 0;
    Engine engine;
    HeadlessSession session(engine, nullptr);
    const ScreenContainer* container = StartAtLevel11(state, engine, session);
    if (container == nullptr) {
        return;
    }
    GameflowController& flow = GameflowController::Instance();
    std::shared_ptr<GameplayModel> models[2] = {Gameplay::model(), nullptr};
    LevelGenerator* generator = engine.FindObjectOfType<LevelGenerator>();
    if (generator == nullptr) {
        state.SkipWithError("no level generator");
        return;
    }
    engine.prefs().SetInt("currentLevel", 12);
    generator->GenerateLevel(12);
    flow.LoadCurrent();
    session.runner().Run(120);
    models[1] = Gameplay::model();
    if (!models[1] || models[1] == models[0] || container->isAnimating()) {
        state.SkipWithError("level 12 did not follow level 11");
        return;
    }
    int next = 0;
    const auto change = [&] {
        if (nextLevel) {
            Gameplay::setModel(models[next]);
            next = 1 - next;
        }
        flow.Restart();
        while (container->isAnimating()) {
            session.runner().RunFrame();
        }
        session.runner().Run(2);
    };
    for (int i = 0; i < 4; ++i) {
        change();  // the pools, the screens and every list reach their working size
    }
    std::int64_t allocations = 0;
    std::int64_t changes = 0;
    for (auto _ : state) {
        const std::int64_t before = bench::AllocationCount();
        change();
        allocations += bench::AllocationCount() - before;
        ++changes;
    }
    state.counters["allocs_per_change"] =
        static_cast<double>(allocations) / static_cast<double>(changes);
    Gameplay::setModel(nullptr);
}
BENCHMARK(BM_LevelChangeInGame)
    ->ArgName("next_level")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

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
