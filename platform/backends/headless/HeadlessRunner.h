#pragma once

#include <limits>

#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"

namespace vorlix {

// Runs the engine's frames without a window: every frame advances game time and real time by
// the same fixed step (1/60 s unless told otherwise), so runs are exactly repeatable. While
// it lives, log lines are prefixed with the frame number.
class HeadlessRunner {
public:
    static constexpr double DEFAULT_FIXED_ELAPSED = 1.0 / 60.0;

    explicit HeadlessRunner(Engine& engine, double fixedElapsed = DEFAULT_FIXED_ELAPSED);
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    void RunFrame();
    // Runs up to `frames` frames, ending after the frame in which quit was requested; returns
    // how many ran. Preferences are flushed when it ends on a quit.
    int Run(int frames);
    // Runs frames until quit is requested, at most `maxFrames`.
    int RunUntilQuit(int maxFrames = std::numeric_limits<int>::max());
    // Runs as many frames as it takes for `seconds` of game time to pass.
    int RunSeconds(double seconds);

    double fixedElapsed() const { return mFixedElapsed; }
    void setFixedElapsed(double seconds) { mFixedElapsed = seconds; }
    Engine& engine() const { return mEngine; }
    ManualClock& clock() const { return *mClock; }

private:
    Engine& mEngine;
    ManualClock* mClock;
    double mFixedElapsed;
};

}  // namespace vorlix
