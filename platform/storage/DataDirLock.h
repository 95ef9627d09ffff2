#pragma once

#include <filesystem>
#include <string>

namespace vorlix {

// An advisory lock on a data folder, held for the life of the object: two copies of the game
// on one folder would overwrite each other's progress. The system releases it when the
// process ends, however it ends.
class DataDirLock {
public:
    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock on `dir` (which must exist) without waiting. On failure `error` says in
    // one line why, and inUse() tells whether another process holds it.
    bool Acquire(const std::filesystem::path& dir, std::string& error);
    bool held() const { return mFd >= 0; }
    bool inUse() const { return mInUse; }

private:
    int mFd = -1;
    bool mInUse = false;
};

}  // namespace vorlix
