#include "platform/engine/WorkerThread.h"

#include <atomic>
#include <utility>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

std::atomic<int> gAbandoned{0};

}  // namespace

WorkerThread::WorkerThread()
    : mState(std::make_shared<State>()), mThread(&WorkerThread::Run, mState) {}

WorkerThread::~WorkerThread() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    mState->stopping = true;
    mState->jobs.clear();
    mState->wake.notify_all();
    if (mState->idle.wait_for(lock, EXIT_WAIT, [this] { return mState->running == 0; })) {
        lock.unlock();
        mThread.join();
        return;
    }
    mState->abandoned = true;
    ++gAbandoned;
    lock.unlock();
    mThread.detach();
    Log::Warning("A background job did not finish within " + std::to_string(EXIT_WAIT.count()) +
                 " ms; it is left behind");
}

void WorkerThread::Post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(mState->mutex);
        if (mState->stopping) {
            return;
        }
        mState->jobs.push_back(std::move(job));
    }
    mState->wake.notify_one();
}

void WorkerThread::WaitIdle() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    mState->idle.wait(lock, [this] { return mState->jobs.empty() && mState->running == 0; });
}

std::size_t WorkerThread::pending() const {
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->jobs.size() + mState->running;
}

int WorkerThread::abandonedCount() {
    return gAbandoned.load();
}

void WorkerThread::Run(std::shared_ptr<State> state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (true) {
        state->wake.wait(lock, [&state] { return state->stopping || !state->jobs.empty(); });
        if (state->stopping) {
            break;
        }
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        ++state->running;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --state->running;
        if (state->jobs.empty() && state->running == 0) {
            state->idle.notify_all();
        }
    }
    state->running = 0;
    state->idle.notify_all();
    const bool abandoned = state->abandoned;
    lock.unlock();
    state.reset();
    if (abandoned) {
        --gAbandoned;
    }
}

}  // namespace vorlix
