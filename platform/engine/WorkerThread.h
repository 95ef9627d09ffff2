#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlix {

// One background thread that runs posted jobs in order. The destructor drops the jobs that
// have not begun and waits for the running one, but at most EXIT_WAIT: a job stuck in a call
// that never returns (an open of a pipe, a dead network share) must not hold up the exit.
// Such a thread is left to finish on its own; it then touches only the worker's own state and
// what its job holds itself, so a job that may block must keep what it uses alive (shared or
// copied), not borrow its owner.
class WorkerThread {
public:
    static constexpr std::chrono::milliseconds EXIT_WAIT{1000};

    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run (tests and shutdown paths).
    void WaitIdle();
    // Jobs posted and not yet finished.
    std::size_t pending() const;

    // Threads left behind by their workers and still running (tests).
    static int abandonedCount();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        // Waiting jobs from `head` on, in a list that keeps its storage: posting allocates
        // nothing once it has grown to the most jobs ever waiting at once.
        std::vector<std::function<void()>> jobs;
        std::size_t head = 0;
        std::size_t running = 0;
        bool stopping = false;
        bool abandoned = false;
    };

    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> mState;
    std::thread mThread;  // last: started once everything above exists
};

}  // namespace vorlix
