#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <exception>
#include <utility>

#include "platform/engine/Coroutine.h"

namespace vorlix {

class Component;

namespace detail {
struct TaskRecord;
class TaskScheduler;

// Coroutine frames of tasks, kept by size class once freed: tasks restart all the time (a
// cell's fill on every paint, a block's glide on every move), and once warm they reuse their
// frames instead of reaching the heap. Per thread, since a frame is freed where it ran.
class TaskFrames {
public:
    static void* Allocate(std::size_t size) {
        const std::size_t bucket = Bucket(size);
        if (bucket >= BUCKETS) {
            return ::operator new(size);
        }
        Lists* lists = Free();
        if (Block* block = lists != nullptr ? lists->heads[bucket] : nullptr) {
            lists->heads[bucket] = block->next;
            return block;
        }
        return ::operator new((bucket + 1) * GRANULE);
    }
    static void Release(void* memory, std::size_t size) noexcept {
        const std::size_t bucket = Bucket(size);
        Lists* lists = Free();
        if (bucket >= BUCKETS || lists == nullptr) {
            ::operator delete(memory);
            return;
        }
        auto* block = static_cast<Block*>(memory);
        block->next = lists->heads[bucket];
        lists->heads[bucket] = block;
    }

private:
    static constexpr std::size_t GRANULE = 64;
    static constexpr std::size_t BUCKETS = 32;  // frames up to 2 KiB are kept
    struct Block {
        Block* next;
    };
    struct Lists {
        Block* heads[BUCKETS] = {};
        ~Lists() {
            Gone() = true;
            for (Block*& head : heads) {
                while (head != nullptr) {
                    Block* next = head->next;
                    ::operator delete(head);
                    head = next;
                }
            }
        }
    };
    static std::size_t Bucket(std::size_t size) { return (size + GRANULE - 1) / GRANULE - 1; }
    // True once the thread's lists are torn down: frames freed later go straight back.
    static bool& Gone() {
        thread_local bool gone = false;
        return gone;
    }
    static Lists* Free() {
        if (Gone()) {
            return nullptr;
        }
        thread_local Lists lists;
        return &lists;
    }
};
}  // namespace detail

// A frame-sliced task: a coroutine that a component starts with StartTask. Its first step
// runs at once, inside StartTask; after that it runs a step each time what it awaits comes
// due: NextFrame{}, WaitSeconds{s} (game time), WaitRealSeconds{s}, EndOfFrame{}, or
// another Task (a sub-task, run to its end as part of this one).
//
//     Task Blinker::Blink() {
//         for (int i = 0; i < 3; ++i) {
//             mImage->setEnabled(!mImage->enabled());
//             co_await WaitSeconds{0.25};
//         }
//     }
//     ...  mBlink = StartTask(Blink());
//
// Write tasks as member functions (or free functions) taking their arguments by value: a
// coroutine outlives the call that made it, so reference parameters and lambda captures
// would dangle.
class Task {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::TaskRecord* record = nullptr;
        Handle parent;
        std::exception_ptr error;

        Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        static void* operator new(std::size_t size) { return detail::TaskFrames::Allocate(size); }
        static void operator delete(void* memory, std::size_t size) noexcept {
            detail::TaskFrames::Release(memory, size);
        }
    };

    // Runs a sub-task inline (no hand-off between coroutines, so long chains of sub-tasks
    // that end at once cannot grow the stack) and resumes the awaiting task when it ends.
    struct SubTaskAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        bool await_suspend(Handle parent);
        void await_resume() const {
            if (child && child.promise().error) {
                std::rethrow_exception(child.promise().error);
            }
        }
    };

    Task() = default;
    Task(Task&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(mHandle); }
    SubTaskAwaiter operator co_await() && noexcept { return SubTaskAwaiter{mHandle}; }

    // For the engine: takes over the coroutine.
    Handle Release() { return std::exchange(mHandle, {}); }

private:
    explicit Task(Handle handle) : mHandle(handle) {}
    void Reset() {
        if (mHandle) {
            mHandle.destroy();
            mHandle = {};
        }
    }

    Handle mHandle;
};

// Resumes the task in the next frame (frame step 4).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

// Resumes the task in the first frame at least `seconds` of game time later.
struct WaitSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

// Resumes the task in the first frame at least `seconds` of real time later.
struct WaitRealSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

// Resumes the task at the end of the frame, after drawing (frame step 6); awaited at the end
// of a frame, at the end of the next one.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const;
    void await_resume() const noexcept {}
};

// Names a started task. It can be asked whether the task still runs and be cleared (which
// forgets the task without stopping it). Safe to keep after the task, its component or the
// engine are gone.
class TaskHandle {
public:
    TaskHandle() = default;

    bool running() const;
    explicit operator bool() const { return running(); }
    void Clear() { mRecord = nullptr; }
    // Stops the task where it waits (or at its next wait when it is running now).
    void Stop();

private:
    friend class detail::TaskScheduler;
    TaskHandle(detail::TaskRecord* record, std::uint32_t generation)
        : mRecord(record), mGeneration(generation) {}

    detail::TaskRecord* mRecord = nullptr;
    std::uint32_t mGeneration = 0;
};

namespace detail {

// One started task and the sub-tasks it awaits. Records come from a process-wide pool and
// are never freed, so a TaskHandle can always be asked about its record.
struct TaskRecord {
    Task::Handle root;
    coro::coroutine_handle<> current;  // the innermost coroutine, the one to resume
    Component* owner = nullptr;
    TaskScheduler* scheduler = nullptr;
    TaskRecord* previousOfOwner = nullptr;
    TaskRecord* nextOfOwner = nullptr;
    std::uint32_t generation = 1;
    bool live = false;
    bool finished = false;
    bool running = false;
    bool stopRequested = false;
    bool resumeParent = false;
};

}  // namespace detail

inline bool TaskHandle::running() const {
    return mRecord != nullptr && mRecord->generation == mGeneration && mRecord->live &&
           !mRecord->finished && !mRecord->stopRequested;
}

}  // namespace vorlix
