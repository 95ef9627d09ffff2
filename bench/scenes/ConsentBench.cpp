// The consent screen's costs: its texts built and drawn on the first frame in each language
// (faces already found and open), its steady frames, the start-up to its first frame, and the
// frames of the card's exit after Accept.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/AllocationCounter.h"
#include "consent/LocalizationManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/ui/Text.h"
#include "scenes/GameScenes.h"

namespace vorlix {
namespace {

constexpr std::array<const char*, 9> LANGUAGES = {"en", "ar", "hi", "ja", "ko",
                                                  "th", "ru", "vi", "zh"};

struct ConsentRun {
    explicit ConsentRun(const char* language)
        : session(engine, SdlRenderer::Offscreen(1080, 1920)) {
        LocalizationManager::Reset();
        engine.GetSystem<HeadlessDevice>()->setLocale(language, language);
        GameScenes::Register(engine, VORLIX_SOURCE_ASSETS_DIR);
    }
    ~ConsentRun() { LocalizationManager::Reset(); }

    Engine engine;
    HeadlessSession session;
};

void BM_ConsentTextsFirstFrame(benchmark::State& state) {
    const char* language = LANGUAGES[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language);
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<ConsentRun>(language);
        // Warm the fonts: the same texts once in another colour finds and opens every face
        // at every size, and leaves no line texture the measured frame could reuse.
        run->engine.LoadScene(GameScenes::CONSENT);
        for (Text* text : run->engine.FindObjectsOfType<Text>()) {
            text->setColor(Color(0.01f, 0.02f, 0.03f));
        }
        run->session.runner().RunFrame();
        state.ResumeTiming();

        run->engine.LoadScene(GameScenes::CONSENT);
        run->session.runner().RunFrame();

        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConsentTextsFirstFrame)->DenseRange(0, LANGUAGES.size() - 1)->Unit(benchmark::kMillisecond);

void BM_ConsentSteadyFrame(benchmark::State& state) {
    const char* language = LANGUAGES[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language);
    ConsentRun run(language);
    run.engine.LoadScene(GameScenes::CONSENT);
    for (int i = 0; i < 5; ++i) {
        run.session.runner().RunFrame();
    }
    const std::int64_t before = bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        run.session.runner().RunFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_ConsentSteadyFrame)->DenseRange(0, LANGUAGES.size() - 1)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame of the consent screen on a fresh data folder: engine,
// offscreen renderer, the start-up scene, the consent scene with its tables and faces.
void BM_StartToConsentFirstFrame(benchmark::State& state) {
    const char* language = LANGUAGES[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language);
    for (auto _ : state) {
        ConsentRun run(language);
        run.engine.LoadScene(GameScenes::FIRST_SCENE);
        run.session.runner().RunFrame();  // the start-up scene asks for the consent scene
        run.session.runner().RunFrame();  // its first frame
        benchmark::DoNotOptimize(run.engine.activeScene().name().size());
    }
}
BENCHMARK(BM_StartToConsentFirstFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Every frame from the release of a tap on Accept to 2.2 s later (the card shrinks, pauses,
// the game scene comes in under it and the card fades out), at 1080 x 1920 on a new engine,
// renderer and fonts each time, as a first start plays it. Counted by each frame's processor
// time, which the machine's other work does not stretch: how many go over the 16.7 ms budget
// in a run (cpu_over_budget, the mean of the runs) and the worst. VORLIX_EXIT_FRAMES=1 lists
// each frame over 8 ms (its place after the tap, its worst time) on stderr.
void BM_ConsentExitFrames(benchmark::State& state) {
    constexpr double BUDGET_MS = 1000.0 / 60.0;
    constexpr int EXIT_FRAMES = 132;
    const char* language = LANGUAGES[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(language);
    std::vector<double> worstByFrame(EXIT_FRAMES, 0.0);
    std::vector<double> all;
    std::int64_t over = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<ConsentRun>(language);
        run->engine.LoadScene(GameScenes::FIRST_SCENE);
        run->session.runner().Run(90);  // 1.5 s on the consent screen
        std::string error;
        // The Accept button's centre; the tap's press frame goes before the timed ones.
        if (!run->session.scripts().Run(Script::Parse("press 540 1545"), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const Script release = Script::Parse("release 540 1545");
        state.ResumeTiming();
        for (int frame = 0; frame < EXIT_FRAMES; ++frame) {
            const double start = ThreadMilliseconds();
            if (frame == 0) {
                run->session.scripts().Run(release, error);
            } else {
                run->session.runner().RunFrame();
            }
            const double ms = ThreadMilliseconds() - start;
            worstByFrame[static_cast<std::size_t>(frame)] =
                std::max(worstByFrame[static_cast<std::size_t>(frame)], ms);
            all.push_back(ms);
            over += ms > BUDGET_MS;
        }
        state.PauseTiming();
        const bool accepted = run->engine.activeScene().name() == GameScenes::GAMEPLAY;
        run.reset();
        ++runs;
        state.ResumeTiming();
        if (!accepted) {
            state.SkipWithError("the tap did not reach Accept: no game scene after the exit");
            return;
        }
    }
    std::sort(all.begin(), all.end());
    state.counters["frames"] = static_cast<double>(EXIT_FRAMES);
    state.counters["cpu_median_ms"] = all[all.size() / 2];
    state.counters["cpu_max_ms"] = all.back();
    state.counters["cpu_over_budget"] = static_cast<double>(over) / static_cast<double>(runs);
    if (std::getenv("VORLIX_EXIT_FRAMES") != nullptr) {
        for (int frame = 0; frame < EXIT_FRAMES; ++frame) {
            if (worstByFrame[static_cast<std::size_t>(frame)] > 8.0) {
                std::fprintf(stderr, "%s exit frame %d: %.1f ms\n", language, frame,
                             worstByFrame[static_cast<std::size_t>(frame)]);
            }
        }
    }
}
BENCHMARK(BM_ConsentExitFrames)->Arg(0)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix
