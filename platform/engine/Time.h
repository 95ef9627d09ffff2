#pragma once

#include <cstdint>

namespace vorlix {

// The engine's clocks, sampled once at the start of every frame: game time (the sum of the
// frames' elapsed times), the frame's elapsed time, and real time since start-up.
class Time {
public:
    double gameTime() const { return mGameTime; }
    float elapsed() const { return mElapsed; }
    double realTime() const { return mRealTime; }
    float realElapsed() const { return mRealElapsed; }
    // The frame being run, or the last one run between frames; 0 before the first.
    std::uint64_t frameCount() const { return mFrameCount; }

    // The longest elapsed time one frame may count when the backend measures it (a stall
    // must not throw animations far ahead).
    double maxElapsed() const { return mMaxElapsed; }
    void setMaxElapsed(double seconds) { mMaxElapsed = seconds; }

    // Called by the engine at the start of a frame.
    void BeginFrame(double elapsed, double realTime) {
        ++mFrameCount;
        mElapsed = static_cast<float>(elapsed);
        mGameTime += elapsed;
        mRealElapsed = static_cast<float>(realTime - mRealTime);
        mRealTime = realTime;
    }
    void SetRealTime(double realTime) { mRealTime = realTime; }

private:
    double mGameTime = 0.0;
    float mElapsed = 0.0f;
    double mRealTime = 0.0;
    float mRealElapsed = 0.0f;
    std::uint64_t mFrameCount = 0;
    double mMaxElapsed = 0.25;
};

}  // namespace vorlix
