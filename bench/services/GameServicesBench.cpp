// What the game services cost the main thread: a win's cloud steps (the score into
// services.db, the 4-byte commit handed to the writer thread, both completions a frame later)
// with the player signed in, against the same win signed out; and each store's work on its
// own, the commit's flush to the disk included (what the writer thread spends).
// The folders are on the temporary folder's disk, so every commit really reaches it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/Gameplay.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "flow/PlayerPrefsService.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/services/games/LocalGameServices.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "services/SaveGameMediator.h"
#include "services/SaveGameService.h"
#include "services/SocialMediator.h"
#include "services/SocialService.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

fs::path Folder(const char* name) {
    const fs::path dir = fs::temp_directory_path() /
                         ("vorlix-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// The gameplay scene's services and progress step, with the desktop services on `dir`.
struct ServicesScene {
    explicit ServicesScene(const fs::path& dir, bool signedIn) {
        ServiceConfig config;
        config.leaderboardId = "VRLXLB100000000001";
        config.cloudFolder = (dir / "cloud").string();
        ServiceSetup setup;
        setup.dataDir = dir / "data";
        InstallPlatformServices(engine, std::move(config), std::move(setup));
        engine.prefs().SetInt(PlayerPrefsService::AUTO_AUTHENTICATE_KEY, 0);
        engine.RegisterScene("Services", [](Scene& scene) {
            scene.CreateObject("PlayerPrefsService").AddComponent<PlayerPrefsService>();
            scene.CreateObject("SocialService").AddComponent<SocialService>();
            scene.CreateObject("SocialMediator").AddComponent<SocialMediator>();
            scene.CreateObject("SaveGameService").AddComponent<SaveGameService>();
            scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
        });
        engine.LoadScene("Services");
        if (signedIn) {
            SocialService::Instance().Authenticate();
        }
        runner.Run(5);  // sign-in, open, read
    }

    LogCapture quiet;
    Engine engine;
    HeadlessRunner runner{engine};
};

// One win and the frame after it, where both completions arrive.
void WinAndNextFrame(benchmark::State& state, bool signedIn) {
    const fs::path dir = Folder(signedIn ? "win-on" : "win-off");
    {
        ServicesScene scene(dir, signedIn);
        if (signedIn && !SocialService::Instance().authenticated()) {
            state.SkipWithError("the sign-in failed");
            return;
        }
        GameplayModel model(1, std::make_unique<Map>(Coords{1, 1}), std::nullopt);
        auto* services = scene.engine.GetSystem<LocalGameServices>();
        for (auto _ : state) {
            Gameplay::OnWin.Raise(model);
            scene.runner.RunFrame();
            // Wins come seconds apart: the writer has long finished before the next.
            state.PauseTiming();
            services->setWaitForWrites(true);
            scene.runner.RunFrame();
            services->setWaitForWrites(false);
            state.ResumeTiming();
        }
    }
    fs::remove_all(dir);
}

void BM_WinSignedIn(benchmark::State& state) {
    WinAndNextFrame(state, true);
}
BENCHMARK(BM_WinSignedIn)->Unit(benchmark::kMicrosecond);

void BM_WinSignedOut(benchmark::State& state) {
    WinAndNextFrame(state, false);
}
BENCHMARK(BM_WinSignedOut)->Unit(benchmark::kMicrosecond);

// The parts on their own: a score into services.db, and a commit of the cloud copy.
void BM_ReportScore(benchmark::State& state) {
    const fs::path dir = Folder("report");
    {
        LogCapture quiet;
        LeaderboardStore store(dir);
        std::int64_t score = 0;
        // The insert itself, on the writer thread, waited for.
        for (auto _ : state) {
            store.Add({"VRLXLB100000000001", "player", ++score, 0}, nullptr);
            store.WaitIdle();
            store.Collect();
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ReportScore)->Unit(benchmark::kMicrosecond);

void BM_CommitCloudCopy(benchmark::State& state) {
    const fs::path dir = Folder("commit");
    {
        LogCapture quiet;
        fs::create_directories(dir / "cloud");
        CloudSaveFolder folder(dir / "cloud", dir / "data", "bench");
        std::string error;
        std::int64_t version = 0;
        const SavedGameData data{2, 0, 0, 0};
        for (auto _ : state) {
            benchmark::DoNotOptimize(folder.WriteCloud("Vorlix_SavedGame", data, ++version, error));
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_CommitCloudCopy)->Unit(benchmark::kMicrosecond);

// A sign-in on a fresh install: the store created, its schema and settings written.
void BM_FirstSignIn(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = Folder("signin");
        state.ResumeTiming();
        {
            ServicesScene scene(dir, true);
            benchmark::DoNotOptimize(SocialService::Instance().authenticated());
        }
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSignIn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
