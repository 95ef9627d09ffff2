/*
 * Drives an Engine at a fixed step, detached from real time. The engine owns the ManualClock made
 * here, and the runner keeps a plain pointer so that RunFrame can advance it by the same step it
 * passes to the engine.
 */
#include "platform/headless/HeadlessRunner.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/Log.h"

namespace vorlix {

HeadlessRunner::HeadlessRunner(Engine& engine, double fixedElapsed)
    : mEngine(engine), mFixedElapsed(fixedElapsed > 0.0 ? fixedElapsed : DEFAULT_FIXED_ELAPSED) {
    auto clock = std::make_unique<ManualClock>();
    clock->Set(engine.time().realTime());
    mClock = clock.get();
    mEngine.setClock(std::move(clock));
    Log::SetPrefix([&engine] { return "[frame " + std::to_string(engine.frameCount()) + "] "; });
}

HeadlessRunner::~HeadlessRunner() {
    Log::SetPrefix({});
}

void HeadlessRunner::RunFrame() {
    mClock->Advance(mFixedElapsed);
    mEngine.RunFrame(mFixedElapsed);
}

int HeadlessRunner::Run(int frames) {
    int run = 0;
    while (run < frames && !mEngine.quitRequested()) {
        RunFrame();
        ++run;
    }
    if (mEngine.quitRequested()) {
        mEngine.prefs().Flush();
    }
    return run;
}

int HeadlessRunner::RunUntilQuit(int maxFrames) {
    return Run(maxFrames);
}

int HeadlessRunner::RunSeconds(double seconds) {
    // The 1e-9 absorbs rounding noise: a quotient of 3.0000000000000004 would otherwise become 4
    // frames.
    const double frames = std::ceil(seconds / mFixedElapsed - 1e-9);
    return Run(frames > 0.0 ? static_cast<int>(frames) : 0);
}

}  // namespace vorlix
