// The consent screen's costs: its texts built and drawn on the first frame in each language
// (faces already found and open), its steady frames, the start-up to its first frame, and the
// frames of the card's exit after Accept.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"
#include "scenes/GameScenes.h"

namespace vorlix {
namespace {

constexpr std::array<const char*, 9> LANGUAGES = {"en", "ar", "hi", "ja", "ko",
                                                  "th", "ru", "vi", "zh"};

struct ConsentRun {
    explicit ConsentRun(const char* language, int width = 1080, int height = 1920,
                        std::function<std::unique_ptr<Renderer>(std::unique_ptr<Renderer>)> wrap = {})
        : session(engine, wrap ? wrap(SdlRenderer::Offscreen(width, height))
                               : SdlRenderer::Offscreen(width, height)) {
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

// The calling thread's page faults so far: a frame's first touch of new memory (a new texture, a
// grown heap) costs processor time that instruction counts do not show.
std::int64_t ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Draws with the offscreen renderer and calls `onPresent` as each frame is shown: a frame as
// the player sees it runs from one present to the next, so what the engine does after a
// present (a scene built in the frame's clean-up) counts with the frame that shows it.
class PresentClock final : public Renderer {
public:
    PresentClock(std::unique_ptr<Renderer> inner, std::function<void()> onPresent)
        : mInner(std::move(inner)), mOnPresent(std::move(onPresent)) {}

    int outputWidth() const override { return mInner->outputWidth(); }
    int outputHeight() const override { return mInner->outputHeight(); }
    void BeginFrame(const Color& clearColor) override { mInner->BeginFrame(clearColor); }
    using Renderer::Draw;
    void Draw(const DrawCommand& command) override { mInner->Draw(command); }
    void DrawFrame(const DrawList& list) override { mInner->DrawFrame(list); }
    void Prepare(const DrawList& list) override { mInner->Prepare(list); }
    void ExpectSteadyFrame() override { mInner->ExpectSteadyFrame(); }
    void ReleaseUnused() override { mInner->ReleaseUnused(); }
    void EndFrame() override {
        mInner->EndFrame();
        mOnPresent();
    }
    bool ReadPixels(Bitmap& out) override { return mInner->ReadPixels(out); }
    bool SavePng(const std::string& path) override { return mInner->SavePng(path); }
    TextMeasurer& textMeasurer() override { return mInner->textMeasurer(); }

private:
    std::unique_ptr<Renderer> mInner;
    std::function<void()> mOnPresent;
};

// Every frame from the release of a tap on Accept to 2.2 s later (the card shrinks, pauses,
// the game scene comes in under it and the card fades out), on a new engine, renderer and
// fonts each time, as a first start plays it; arguments: the language and the output's width
// (1080: 1080 x 1920, 540: 540 x 960). A frame runs from the present before it to its own, as
// the player sees it, and is counted by the processor time in it, which the machine's other
// work does not stretch: how many go over the 16.7 ms budget in a run (cpu_over_budget, the
// mean of the runs) and the worst (cpu_max_ms); faults_max is the most page faults of one
// frame. VORLIX_EXIT_FRAMES=1 lists each frame over 8 ms or 100 page faults (its place after
// the tap, its worst time, its most page faults) on stderr. Under callgrind it makes one run
// and dumps the counts of each exit frame on its own ("exit frame N"), the figure the load
// does not change at all: bench/firststart/exit-instructions.
void BM_ConsentExitFrames(benchmark::State& state) {
    constexpr double BUDGET_MS = 1000.0 / 60.0;
    constexpr int EXIT_FRAMES = 132;
    const char* language = LANGUAGES[static_cast<std::size_t>(state.range(0))];
    const int width = static_cast<int>(state.range(1));
    const int height = width * 16 / 9;
    state.SetLabel(std::string(language) + " " + std::to_string(width) + "x" +
                   std::to_string(height));
    const bool counted = RUNNING_ON_VALGRIND != 0;
    // The Accept button's centre on the 1080 x 1920 reference canvas, in output pixels.
    const std::string accept =
        " " + std::to_string(width / 2) + " " + std::to_string(1545 * width / 1080);
    std::vector<double> worstByFrame(EXIT_FRAMES, 0.0);
    std::vector<std::int64_t> faultsByFrame(EXIT_FRAMES, 0);
    std::vector<double> all;
    std::int64_t over = 0;
    std::int64_t runs = 0;

    // Set to -1 before the press frame is shown; each present after it closes exit frame
    // `frame` and opens the next.
    int frame = EXIT_FRAMES;
    double shownAt = 0.0;
    std::int64_t faultsAt = 0;
    const auto onPresent = [&] {
        if (frame >= EXIT_FRAMES) {
            return;
        }
        const double now = ThreadMilliseconds();
        const std::int64_t faults = ThreadPageFaults();
        if (frame >= 0) {
            if (counted) {
                CALLGRIND_DUMP_STATS_AT(("exit frame " + std::to_string(frame)).c_str());
            }
            const auto at = static_cast<std::size_t>(frame);
            const double ms = now - shownAt;
            worstByFrame[at] = std::max(worstByFrame[at], ms);
            faultsByFrame[at] = std::max(faultsByFrame[at], faults - faultsAt);
            all.push_back(ms);
            over += ms > BUDGET_MS;
        } else if (counted) {
            CALLGRIND_ZERO_STATS;
        }
        ++frame;
        // Read again, so that this one's own cost is nobody's.
        shownAt = ThreadMilliseconds();
        faultsAt = ThreadPageFaults();
    };
    const auto wrap = [&onPresent](std::unique_ptr<Renderer> renderer) -> std::unique_ptr<Renderer> {
        return std::make_unique<PresentClock>(std::move(renderer), onPresent);
    };

    for (auto _ : state) {
        if (counted && runs > 0) {
            continue;  // one run is the figure; more would only be slower
        }
        state.PauseTiming();
        auto run = std::make_unique<ConsentRun>(language, width, height, wrap);
        run->engine.LoadScene(GameScenes::FIRST_SCENE);
        run->session.runner().Run(90);  // 1.5 s on the consent screen
        std::string error;
        frame = -1;
        // The tap's press frame goes before the timed ones.
        if (!run->session.scripts().Run(Script::Parse("press" + accept), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const Script release = Script::Parse("release" + accept);
        state.ResumeTiming();
        run->session.scripts().Run(release, error);
        for (int frames = 1; frame < EXIT_FRAMES && frames < 2 * EXIT_FRAMES; ++frames) {
            run->session.runner().RunFrame();
        }
        state.PauseTiming();
        const bool shown = frame >= EXIT_FRAMES;
        frame = EXIT_FRAMES;
        const bool accepted = run->engine.activeScene().name() == GameScenes::GAMEPLAY;
        run.reset();
        ++runs;
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the frames of the exit were not all shown");
            return;
        }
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
    state.counters["faults_max"] =
        static_cast<double>(*std::max_element(faultsByFrame.begin(), faultsByFrame.end()));
    if (std::getenv("VORLIX_EXIT_FRAMES") != nullptr) {
        for (std::size_t at = 0; at < worstByFrame.size(); ++at) {
            if (worstByFrame[at] > 8.0 || faultsByFrame[at] > 100) {
                std::fprintf(stderr, "%s exit frame %zu: %.1f ms, %lld page faults\n", language,
                             at, worstByFrame[at], static_cast<long long>(faultsByFrame[at]));
            }
        }
    }
}
BENCHMARK(BM_ConsentExitFrames)
    ->ArgsProduct({{0, 3}, {540, 1080}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix
