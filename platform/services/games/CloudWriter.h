#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/CloudSaveFolder.h"
#include "platform/engine/WorkerThread.h"

namespace vorlix {

// Commits saved games on a worker thread, one after another, so that flushing them to the
// disk never holds up a frame. Jobs carry their own copy of the folder; results wait until
// the main thread takes them. Nothing is logged from the thread. Its destruction finishes
// the queued commits first: what the game committed reaches the disk.
class CloudWriter {
public:
    // Commits `data` over `base` if the cloud still holds it.
    struct Job {
        std::uint64_t id = 0;
        CloudSaveFolder folder;
        CloudSaveFolder::Version base;
        SavedGameData data;
    };
    struct Done {
        std::uint64_t id = 0;
        CloudSaveFolder::CommitResult result = CloudSaveFolder::CommitResult::Failed;
        SavedGameMetadata written;
        std::string error;
        // This machine's copy could not be brought up to the commit (the commit stands).
        std::string localError;
    };

    CloudWriter() = default;
    ~CloudWriter() { mWorker.WaitIdle(); }
    CloudWriter(const CloudWriter&) = delete;
    CloudWriter& operator=(const CloudWriter&) = delete;

    void Push(Job job);
    // The commits finished since the last call, in the order they were pushed.
    std::vector<Done> TakeDone();
    // Blocks until every pushed commit has finished.
    void WaitIdle() { mWorker.WaitIdle(); }

private:
    std::mutex mMutex;
    std::vector<Done> mDone;
    WorkerThread mWorker;  // last: joined before the results go
};

}  // namespace vorlix
