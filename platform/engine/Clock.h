#pragma once

#include <chrono>

namespace vorlix {

// The source of real time that a backend gives the engine: seconds since the clock began.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;
};

// Wall-clock time from std::chrono::steady_clock.
class SteadyClock final : public Clock {
public:
    SteadyClock() : mStart(std::chrono::steady_clock::now()) {}
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    }

private:
    std::chrono::steady_clock::time_point mStart;
};

// A clock that moves only when told to: the headless backend steps it with the frames.
class ManualClock final : public Clock {
public:
    double Now() override { return mNow; }
    void Advance(double seconds) { mNow += seconds; }
    void Set(double seconds) { mNow = seconds; }

private:
    double mNow = 0.0;
};

}  // namespace vorlix
