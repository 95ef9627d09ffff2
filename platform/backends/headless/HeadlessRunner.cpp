/*
 * Steps an engine by a fixed amount of time per frame, on a manual clock that the constructor
 * installs in it. RunUntilQuit and RunSeconds both go through Run, whose loop ends at a quit or at
 * the frame count.
 */
#include "platform/backends/headless/HeadlessRunner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/base/Log.h"

namespace vorlix {

HeadlessRunner::HeadlessRunner(Engine& engine, double fixedElapsed)
    : mEngine(engine), mFixedElapsed(fixedElapsed > 0.0 ? fixedElapsed : DEFAULT_FIXED_ELAPSED) {
    auto clock = std::make_unique<ManualClock>();
    clock->Set(engine.time().realTime());
    // Taken before the move: the engine then owns the clock, and RunFrame advances it through this
    // pointer.
    mClock = clock.get();
    mEngine.setClock(std::move(clock));
    Log::SetPrefix([&engine] { return "[frame " + std::to_string(engine.frameCount()) + "] "; });
}

HeadlessRunner::~HeadlessRunner() {
    // The prefix function holds a reference to the engine and must not stay behind after it.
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

// At 1/60 s, 0.51 s is 30.6 steps and runs 31 frames; the 1e-9 keeps a quotient just above 30
// through rounding from becoming 31.
int HeadlessRunner::RunSeconds(double seconds) {
    // Held to what an int counts: a long wait at a tiny --fixed-dt must not overflow.
    const double frames = std::min(std::ceil(seconds / mFixedElapsed - 1e-9),
                                   static_cast<double>(std::numeric_limits<int>::max()));
    return Run(frames > 0.0 ? static_cast<int>(frames) : 0);
}

}  // namespace vorlix
