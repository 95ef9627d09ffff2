#include "platform/storage/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <limits>

namespace vorlix {

SmallFile::Status SmallFile::Read(const std::filesystem::path& file, std::size_t limit,
                                  std::string& bytes) {
    bytes.clear();
    // Not blocking, and judged by what was opened rather than by the name: a pipe put in the
    // file's place after a look at the name would still hold up the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
    }
    struct stat info {};
    Status status = Status::Ok;
    if (::fstat(fd, &info) != 0) {
        status = Status::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        status = Status::NotRegular;
    } else if (static_cast<std::size_t>(info.st_size) > limit) {
        status = Status::TooLarge;
    } else {
        // A file that grows while it is read is cut off one byte past the limit and refused.
        const std::size_t cap = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
        bytes.resize(std::min(cap, static_cast<std::size_t>(info.st_size) + 1));
        std::size_t used = 0;
        while (status == Status::Ok) {
            if (used == bytes.size()) {
                if (used >= cap) {
                    status = Status::TooLarge;
                    break;
                }
                bytes.resize(std::min(cap, used * 2 + 4096));
            }
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno != EINTR) {
                    status = Status::Unreadable;
                }
            } else if (got == 0) {
                break;
            } else {
                used += static_cast<std::size_t>(got);
            }
        }
        bytes.resize(used);
        if (status == Status::Ok && used > limit) {
            status = Status::TooLarge;
        }
    }
    ::close(fd);
    if (status != Status::Ok) {
        bytes.clear();
    }
    return status;
}

const char* SmallFile::Describe(Status status) {
    switch (status) {
        case Status::Ok:
            return "was read";
        case Status::Missing:
            return "does not exist";
        case Status::NotRegular:
            return "is not a regular file";
        case Status::TooLarge:
            return "is too large";
        case Status::Unreadable:
            return "cannot be read";
    }
    return "cannot be read";
}

}  // namespace vorlix
