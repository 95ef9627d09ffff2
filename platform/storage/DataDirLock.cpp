/*
 * Locks a folder through flock on its open descriptor; the descriptor is the lock, so it stays
 * open until the destructor closes it.
 */
#include "platform/storage/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vorlix {

DataDirLock::~DataDirLock() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

bool DataDirLock::Acquire(const std::filesystem::path& dir, std::string& error) {
    // An object takes one lock in its life: once held, `dir` is not looked at again.
    if (mFd >= 0) {
        return true;
    }
    // The folder itself is locked: nothing is added to it.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "the data folder " + dir.string() + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // close may change errno, so the reason flock failed is saved for the test and message
        // below.
        const int saved = errno;
        ::close(fd);
        mInUse = saved == EWOULDBLOCK;
        error =
            saved == EWOULDBLOCK
                ? "the data folder " + dir.string() + " is in use by another copy of the game"
                : "the data folder " + dir.string() + " cannot be locked: " + std::strerror(saved);
        return false;
    }
    mFd = fd;
    return true;
}

}  // namespace vorlix
