// WorkerThread for the page, which has one thread: posted jobs run in order on the main
// thread as soon as the browser is back from the current frame, never inside it, so what
// is posted keeps the desktop's "later, not now" order without shared memory.
#include "platform/engine/WorkerThread.h"

#include <emscripten.h>

#include <set>
#include <utility>

namespace vorlix {
namespace {

std::set<WorkerThread*>& Live() {
    static std::set<WorkerThread*> live;
    return live;
}

}  // namespace

WorkerThread::WorkerThread() {
    Live().insert(this);
}

WorkerThread::~WorkerThread() {
    mStopping = true;
    mJobs.clear();
    Live().erase(this);
}

void WorkerThread::Post(std::function<void()> job) {
    if (mStopping) {
        return;
    }
    mJobs.push_back(std::move(job));
    if (mJobs.size() == 1 && mRunning == 0) {
        emscripten_async_call(
            [](void* self) {
                auto* worker = static_cast<WorkerThread*>(self);
                if (Live().count(worker) != 0) {
                    worker->Run();
                }
            },
            this, 0);
    }
}

void WorkerThread::WaitIdle() {
    if (mRunning == 0) {
        Run();
    }
}

std::size_t WorkerThread::pending() const {
    return mJobs.size() + mRunning;
}

void WorkerThread::Run() {
    while (!mJobs.empty() && !mStopping) {
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        ++mRunning;
        job();
        --mRunning;
    }
}

}  // namespace vorlix
