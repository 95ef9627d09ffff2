#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vorlix {

// One background thread that runs posted jobs in order. The destructor drops the jobs that
// have not begun, waits for the running one and joins: no thread outlives its owner.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run (tests and shutdown paths).
    void WaitIdle();
    // Jobs posted and not yet finished.
    std::size_t pending() const;

private:
    void Run();

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<std::function<void()>> mJobs;
    std::size_t mRunning = 0;
    bool mStopping = false;
    std::thread mThread;  // last: started once everything above exists
};

}  // namespace vorlix
