// The engine's own costs: an idle frame, resuming waiting tasks, heap use of a steady frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/common/AllocationCounter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Task.h"
#include "platform/backends/headless/HeadlessRunner.h"

namespace vorlix {
namespace {

constexpr int IDLE_OBJECTS = 40;
constexpr int WAITING_TASKS = 1000;

// A component that does nothing every frame, the common case of a scene.
class Idle : public Component {
protected:
    void OnFrame() override {}
};

// Waits, for ever, for whatever its task awaits.
class Waiter : public Component {
public:
    Task EveryFrame() {
        for (;;) {
            co_await NextFrame{};
        }
    }
    Task EveryWait() {
        for (;;) {
            co_await WaitSeconds{0.0};
        }
    }
    Task Sleep() {
        for (;;) {
            co_await WaitSeconds{1.0e9};
        }
    }
};

// A scene of idle objects: roots with a child each, one or two idle components per object.
void BuildIdleScene(Engine& engine) {
    engine.RegisterScene("idle", [](Scene& scene) {
        for (int i = 0; i < IDLE_OBJECTS / 2; ++i) {
            GameObject& root = scene.CreateObject("root");
            root.AddComponent<Idle>();
            GameObject& child = scene.CreateObject("child", &root);
            child.AddComponent<Idle>();
            child.AddComponent<Idle>();
        }
    });
    engine.LoadScene("idle");
}

std::int64_t Allocations() {
    return bench::AllocationCount();
}

void ReportAllocations(benchmark::State& state, std::int64_t before) {
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(Allocations() - before), benchmark::Counter::kAvgIterations);
}

// One frame of a scene in which nothing happens (with a sleeping task on every object).
void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    BuildIdleScene(engine);
    if (state.range(0) != 0) {
        for (int i = 0; i < IDLE_OBJECTS; ++i) {
            Waiter& waiter = engine.CreateObject("sleeper").AddComponent<Waiter>();
            waiter.StartTask(waiter.Sleep());
        }
    }
    HeadlessRunner runner(engine);
    runner.Run(10);  // starts done, lists at their working size
    const std::int64_t before = Allocations();
    for (auto _ : state) {
        runner.RunFrame();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_EmptyFrame)->ArgName("sleepingTasks")->Arg(0)->Arg(1);

// Resuming a task that waits for the next frame, measured over many tasks in one frame (the
// frame's own cost spread over them).
void BM_ResumeWaitingTask(benchmark::State& state) {
    Engine engine;
    Waiter& waiter = engine.CreateObject("waiter").AddComponent<Waiter>();
    for (int i = 0; i < WAITING_TASKS; ++i) {
        waiter.StartTask(state.range(0) == 0 ? waiter.EveryFrame() : waiter.EveryWait());
    }
    HeadlessRunner runner(engine);
    runner.Run(10);
    const std::int64_t before = Allocations();
    for (auto _ : state) {
        runner.RunFrame();
    }
    ReportAllocations(state, before);
    state.counters["per_resume"] = benchmark::Counter(
        WAITING_TASKS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0: NextFrame{}; 1: WaitSeconds{0} (through the timed heap).
BENCHMARK(BM_ResumeWaitingTask)->ArgName("timed")->Arg(0)->Arg(1);

}  // namespace
}  // namespace vorlix

BENCHMARK_MAIN();
