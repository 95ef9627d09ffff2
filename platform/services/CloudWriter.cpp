/*
 * Commits wait in a queue that one worker thread empties in order, leaving each result for
 * TakeDone. A single mutex guards the queue, the results and both flags. The worker lets go of it
 * only while waiting or writing, so Push is not held up by the disk.
 */
#include "platform/services/CloudWriter.h"

#include <utility>

namespace vorlix {

CloudWriter::~CloudWriter() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    // Joined without the lock, which the worker needs to drain the queue.
    if (mThread.joinable()) {
        mThread.join();
    }
}

void CloudWriter::Push(Job job) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(job));
        // Started on first use: a game that never commits has no thread.
        if (!mThread.joinable()) {
            mThread = std::thread(&CloudWriter::Run, this);
        }
    }
    mWake.notify_one();
}

std::vector<CloudWriter::Done> CloudWriter::TakeDone() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Done> done = std::move(mDone);
    mDone.clear();
    return done;
}

void CloudWriter::WaitIdle() {
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mJobs.empty() && !mBusy; });
}

void CloudWriter::Run() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
        if (mJobs.empty()) {
            return;  // stopping, and everything is written
        }
        Job job = std::move(mJobs.front());
        mJobs.pop_front();
        // Set before unlocking: the queue may now be empty with this job still unwritten, and
        // WaitIdle must not return yet.
        mBusy = true;
        lock.unlock();
        Done done;
        done.id = job.id;
        done.written = job.folder.WriteCloud(job.name, job.data, job.version, done.error);
        lock.lock();
        mDone.push_back(std::move(done));
        mBusy = false;
        if (mJobs.empty()) {
            mIdle.notify_all();
        }
    }
}

}  // namespace vorlix
