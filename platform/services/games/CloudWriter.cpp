#include "platform/services/games/CloudWriter.h"

#include <utility>

namespace vorlix {

void CloudWriter::Push(Job job) {
    mWorker.Post([this, job = std::move(job)]() mutable {
        Done done;
        done.id = job.id;
        done.result = job.folder.CommitOver(job.base, job.data, done.written, done.error);
        if (done.result == CloudSaveFolder::CommitResult::Written) {
            // This machine's copy follows its own commits, so that an open that cannot reach
            // the cloud starts from what this machine last wrote.
            job.folder.WriteLocal(job.base.metadata.name,
                                  CloudSaveFolder::Local{{done.written, job.data}, std::nullopt},
                                  done.localError);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mDone.push_back(std::move(done));
    });
}

std::vector<CloudWriter::Done> CloudWriter::TakeDone() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Done> done = std::move(mDone);
    mDone.clear();
    return done;
}

}  // namespace vorlix
