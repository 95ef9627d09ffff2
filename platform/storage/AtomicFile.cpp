#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vorlix {

bool AtomicFile::WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::Append(int fd, std::string_view record) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return false;
    }
    if (WriteAll(fd, record)) {
        return true;
    }
    // A full disk or a size limit stopped it part-way: take the fragment back.
    const int saved = errno;
    if (::ftruncate(fd, before.st_size) != 0) {
        // Nothing more can be done; the caller reports the first error.
    }
    errno = saved;
    return false;
}

void AtomicFile::RemoveStaleTemps(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + TEMP_SUFFIX;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        const bool ours = pid == ::getpid();
        const bool writerGone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (ours || writerGone) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

bool AtomicFile::Replace(const std::filesystem::path& file, std::string_view bytes,
                         std::string& error) {
    // A name that is taken (by a link planted there, a folder, another writer's file) is never
    // opened: O_EXCL refuses it, and O_NOFOLLOW a link even where O_EXCL is not honoured.
    const std::string base = file.string() + TEMP_SUFFIX + std::to_string(::getpid());
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < MAX_TEMP_ATTEMPTS && fd < 0; ++attempt) {
        temp = attempt == 0 ? base : base + "." + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        // Not ours to remove: the name belongs to whatever holds it.
        error = std::string("open: ") + std::strerror(errno);
        return false;
    }
    const auto fail = [&](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    };
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("write");
    }
    if (::close(fd) != 0) {
        return fail("close");
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail("rename");
    }
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::filesystem::path AtomicFile::AsideName(const std::filesystem::path& file,
                                            std::string_view label) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + "." + std::string(label) + "-" + stamp;
    std::filesystem::path target = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(target, error); ++n) {
        target = base + "-" + std::to_string(n);
    }
    return target;
}

}  // namespace vorlix
