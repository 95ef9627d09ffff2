#include "platform/services/games/CloudWriter.h"

#include <utility>

namespace vorlix {

void CloudWriter::Push(Job job) {
    mWorker.Post([this, job = std::move(job)]() mutable {
        Done done;
        done.id = job.id;
        done.written = job.folder.WriteCloud(job.name, job.data, job.version, done.error);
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
