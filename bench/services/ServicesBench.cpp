// The main thread's share of a win for analytics and the remote configuration: the engine
// events of the win and of the next level's screen appended to their file, and the hand-off
// of the activation to its worker thread.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/services/analytics/FileAnalytics.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "services/AnalyticsService.h"
#include "services/RemoteConfig.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
    return fs::temp_directory_path() / ("vorlix-services-bench-" + std::to_string(::getpid()));
}

// What a win and the next screen report: levelCompleted, then levelLoaded, through the
// game's service and adapter into engine.jsonl.
void BM_WinAnalyticsLines(benchmark::State& state) {
    const fs::path dir = BenchDir();
    fs::remove_all(dir);
    {
        Engine engine;
        engine.AddSystem(std::make_unique<FileAnalytics>(dir));
        AnalyticsService& analytics =
            engine.CreateObject("AnalyticsService").AddComponent<AnalyticsService>();
        int level = 1;
        for (auto _ : state) {
            analytics.ReportEvent("gameflow", "levelCompleted", level);
            analytics.ReportEvent("gameflow", "levelLoaded", level + 1);
            ++level;
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_WinAnalyticsLines)->Unit(benchmark::kMicrosecond);

// The gameplay request's activation as the main thread sees it: a log line and a hand-off.
void BM_ActivateFetchedHandOff(benchmark::State& state) {
    const Log::Sink previous = Log::SetSink([](LogLevel, std::string_view) {});
    {
        Engine engine;
        auto& remote = engine.AddSystem(
            std::make_unique<RemoteConfigService>(std::make_unique<FixedDocumentSource>()));
        int requests = 0;
        for (auto _ : state) {
            RemoteConfig::ActivateFetched();
            // The worker keeps up in a game; here it must not fall far behind the loop.
            if (++requests % 256 == 0) {
                state.PauseTiming();
                remote.WaitIdle();
                state.ResumeTiming();
            }
        }
        remote.WaitIdle();
    }
    Log::SetSink(previous);
}
BENCHMARK(BM_ActivateFetchedHandOff)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
