// The consent screen's costs: its texts built and drawn on the first frame in each language
// (faces already found and open), its steady frames, and the start-up to its first frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/common/AllocationCounter.h"
#include "consent/LocalizationManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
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

}  // namespace
}  // namespace vorlix
