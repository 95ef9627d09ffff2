#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/CloudSaveFolder.h"

namespace vorlix {

// Commits saved games on a thread of its own, one after another, so that flushing them to
// the disk never holds up a frame. Jobs carry their own copy of the folder; results wait
// until the main thread takes them. Nothing is logged from the thread. Its destruction
// finishes the queued commits first: what the game committed reaches the disk.
class CloudWriter {
public:
    struct Job {
        std::uint64_t id = 0;
        CloudSaveFolder folder;
        std::string name;
        SavedGameData data;
        std::int64_t version = 0;
    };
    struct Done {
        std::uint64_t id = 0;
        std::optional<SavedGameMetadata> written;
        std::string error;
    };

    CloudWriter() = default;
    ~CloudWriter();
    CloudWriter(const CloudWriter&) = delete;
    CloudWriter& operator=(const CloudWriter&) = delete;

    void Push(Job job);
    // The commits finished since the last call, in the order they were pushed.
    std::vector<Done> TakeDone();
    // Blocks until every pushed commit has finished.
    void WaitIdle();

private:
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<Job> mJobs;
    std::vector<Done> mDone;
    bool mBusy = false;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace vorlix
