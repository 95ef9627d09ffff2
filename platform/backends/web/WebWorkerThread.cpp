// WorkerThread for the page, which has one thread: posted jobs run in order on the main
// thread as soon as the browser is back from the current frame, never inside it, so what
// is posted keeps the desktop's "later, not now" order without shared memory.
#include "platform/engine/WorkerThread.h"

#include <emscripten.h>

#include <memory>
#include <set>
#include <utility>

namespace vorlix {
namespace {

std::set<WorkerThread*>& Live() {
    static std::set<WorkerThread*> live;
    return live;
}

}  // namespace

WorkerThread::WorkerThread() : mState(std::make_shared<State>()) {
    Live().insert(this);
}

WorkerThread::~WorkerThread() {
    mState->stopping = true;
    mState->jobs.clear();
    mState->head = 0;
    Live().erase(this);
}

void WorkerThread::Post(std::function<void()> job) {
    if (mState->stopping) {
        return;
    }
    mState->jobs.push_back(std::move(job));
    if (mState->jobs.size() - mState->head == 1 && mState->running == 0) {
        emscripten_async_call(
            [](void* self) {
                auto* worker = static_cast<WorkerThread*>(self);
                if (Live().count(worker) != 0) {
                    Run(worker->mState);
                }
            },
            this, 0);
    }
}

void WorkerThread::WaitIdle() {
    if (mState->running == 0) {
        Run(mState);
    }
}

std::size_t WorkerThread::pending() const {
    return mState->jobs.size() - mState->head + mState->running;
}

// Nothing runs beside the page's one thread, so nothing is ever left behind.
int WorkerThread::abandonedCount() {
    return 0;
}

void WorkerThread::Run(std::shared_ptr<State> state) {
    while (state->head != state->jobs.size() && !state->stopping) {
        std::function<void()> job = std::move(state->jobs[state->head++]);
        ++state->running;
        job();
        --state->running;
    }
    // Only once every job has run: a job may post more, which lands after `head`.
    if (state->head == state->jobs.size()) {
        state->jobs.clear();
        state->head = 0;
    }
}

}  // namespace vorlix
