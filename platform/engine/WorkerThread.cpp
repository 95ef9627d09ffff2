#include "platform/engine/WorkerThread.h"

#include <utility>

namespace vorlix {

WorkerThread::WorkerThread() : mThread([this] { Run(); }) {}

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        mJobs.clear();
    }
    mWake.notify_all();
    mThread.join();
}

void WorkerThread::Post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping) {
            return;
        }
        mJobs.push_back(std::move(job));
    }
    mWake.notify_one();
}

void WorkerThread::WaitIdle() {
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mJobs.empty() && mRunning == 0; });
}

std::size_t WorkerThread::pending() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mJobs.size() + mRunning;
}

void WorkerThread::Run() {
    std::unique_lock<std::mutex> lock(mMutex);
    while (true) {
        mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
        if (mStopping) {
            break;
        }
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        ++mRunning;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --mRunning;
        if (mJobs.empty() && mRunning == 0) {
            mIdle.notify_all();
        }
    }
    mRunning = 0;
    mIdle.notify_all();
}

}  // namespace vorlix
