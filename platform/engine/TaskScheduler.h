#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"

namespace vorlix {

class Component;

namespace detail {

// A timed call waiting for its time. Like task records these come from a process-wide pool
// that is never freed, so a TimerHandle is always safe to ask.
struct CallRecord {
    std::function<void()> function;
    Ref<Component> owner;
    bool owned = false;
    bool live = false;
    std::uint32_t generation = 1;
};

}  // namespace detail

// Names a timed call; it can be asked whether the call is still to come, and cancelled.
class TimerHandle {
public:
    TimerHandle() = default;
    // False once the call ran, was cancelled, or its component was destroyed.
    bool pending() const {
        return mRecord != nullptr && mRecord->live && mRecord->generation == mGeneration &&
               (!mRecord->owned || mRecord->owner);
    }
    explicit operator bool() const { return pending(); }
    void Cancel();
    void Clear() { mRecord = nullptr; }

private:
    friend class detail::TaskScheduler;
    TimerHandle(detail::CallRecord* record, std::uint32_t generation)
        : mRecord(record), mGeneration(generation) {}

    detail::CallRecord* mRecord = nullptr;
    std::uint32_t mGeneration = 0;
};

namespace detail {

// The engine's waiting lists: tasks waiting for a frame, a time or the end of the frame, and
// timed calls. Nothing here allocates once the lists have grown to their working size.
class TaskScheduler {
public:
    // Waits end when the clock is within this of the target, so float durations such as
    // 0.3f land on whole frames of a fixed step.
    static constexpr double TIME_TOLERANCE = 1e-6;

    explicit TaskScheduler(const Time& time) : mTime(time) {}
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    TaskHandle Start(Component& owner, Task task);
    void Stop(TaskRecord& record);
    void StopAll(Component& owner);

    void WaitNextFrame(TaskRecord& record);
    void WaitGameSeconds(TaskRecord& record, double seconds);
    void WaitRealSeconds(TaskRecord& record, double seconds);
    void WaitEndOfFrame(TaskRecord& record);

    // Frame step 4: tasks waiting for this frame or for a time that has come, then timed calls.
    void ResumeDue();
    // Frame step 6.
    void ResumeEndOfFrame();

    TimerHandle CallAfter(double seconds, std::function<void()> function, Component* owner);
    static void Cancel(CallRecord& record);

    std::size_t waitingCount() const;

private:
    struct Waiting {
        TaskRecord* record;
        std::uint32_t generation;
        std::uint64_t frame;  // the frame in which the wait began
    };
    struct Timed {
        double due;
        std::uint64_t sequence;
        std::uint64_t frame;
        void* record;  // a TaskRecord, or a CallRecord in the list of timed calls
        std::uint32_t generation;
    };

    static bool Later(const Timed& a, const Timed& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
    template <typename R>
    static bool Alive(const R* record, std::uint32_t generation) {
        return record->live && record->generation == generation;
    }

    void Resume(TaskRecord& record);
    void Release(TaskRecord& record);
    void PushTimed(std::vector<Timed>& heap, double due, void* record, std::uint32_t generation);
    // Moves the entries of `heap` that are due by `now` (and began before this frame) to
    // mTimedScratch, in due order.
    void TakeDue(std::vector<Timed>& heap, double now);
    void ResumeTimed(std::vector<Timed>& heap, double now);
    void RunCalls();

    const Time& mTime;
    std::uint64_t mSequence = 0;
    std::vector<Waiting> mNextFrame;
    std::vector<Waiting> mEndOfFrame;
    std::vector<Waiting> mWaitingScratch;
    std::vector<Timed> mGameTimed;
    std::vector<Timed> mRealTimed;
    std::vector<Timed> mCallTimed;
    std::vector<Timed> mTimedScratch;
    std::vector<Timed> mTimedLater;
};

}  // namespace detail
}  // namespace vorlix
