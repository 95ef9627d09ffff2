/*
 * Runs posted jobs one at a time on a background thread. Owner and thread share a State through a
 * shared_ptr, so the thread never reads the WorkerThread object itself. Post appends a job under
 * the mutex and signals `wake`; Run takes jobs from `head`, unlocks while one runs, and signals
 * `idle` once nothing waits or runs.
 */
#include "platform/engine/WorkerThread.h"

#include <atomic>
#include <utility>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

std::atomic<int> gAbandoned{0};

// Jobs taken from the front are dropped from the list now and then (moved, not freed), so
// that a worker that is always a job or two behind does not grow it for ever.
constexpr std::size_t COMPACT_AFTER = 16;

}  // namespace

WorkerThread::WorkerThread()
    : mState(std::make_shared<State>()), mThread(&WorkerThread::Run, mState) {}

WorkerThread::~WorkerThread() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    mState->stopping = true;
    mState->jobs.clear();
    mState->head = 0;
    mState->wake.notify_all();
    if (mState->idle.wait_for(lock, EXIT_WAIT, [this] { return mState->running == 0; })) {
        lock.unlock();
        mThread.join();
        return;
    }
    // Set under the same lock hold that saw a job still running, so Run is sure to read it on its
    // way out and take the count back down.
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
    mState->idle.wait(lock, [this] {
        return mState->head == mState->jobs.size() && mState->running == 0;
    });
}

std::size_t WorkerThread::pending() const {
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->jobs.size() - mState->head + mState->running;
}

int WorkerThread::abandonedCount() {
    return gAbandoned.load();
}

void WorkerThread::Run(std::shared_ptr<State> state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (true) {
        state->wake.wait(lock, [&state] {
            return state->stopping || state->head != state->jobs.size();
        });
        if (state->stopping) {
            break;
        }
        // Moved out before unlocking, since a Post during the job may reallocate the list.
        std::function<void()> job = std::move(state->jobs[state->head++]);
        if (state->head == state->jobs.size()) {
            state->jobs.clear();
            state->head = 0;
        } else if (state->head >= COMPACT_AFTER && state->head * 2 >= state->jobs.size()) {
            // At least as many entries go as are moved down: with 40 jobs in the list, this waits
            // until `head` reaches 20.
            state->jobs.erase(state->jobs.begin(),
                              state->jobs.begin() + static_cast<std::ptrdiff_t>(state->head));
            state->head = 0;
        }
        ++state->running;
        lock.unlock();
        job();
        // Frees what the job captured while unlocked, and before WaitIdle can see the job as
        // finished.
        job = nullptr;
        lock.lock();
        --state->running;
        if (state->head == state->jobs.size() && state->running == 0) {
            state->idle.notify_all();
        }
    }
    state->running = 0;
    state->idle.notify_all();
    const bool abandoned = state->abandoned;
    lock.unlock();
    // This may destroy the State and its mutex, hence the earlier unlock and the copied flag.
    state.reset();
    if (abandoned) {
        --gAbandoned;
    }
}

}  // namespace vorlix
