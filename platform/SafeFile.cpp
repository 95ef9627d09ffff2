/*
 * Swaps in new file contents through a temporary file, and sets a file aside under a dated name.
 * Write goes through open, write, fsync, close and rename in that order, and a failure in one of
 * these steps leaves through the same lambda. IsTemporaryOf recognises the names that Write
 * builds, so the two must agree on the layout.
 */
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vorlix {
namespace {

// Writes all of `bytes` to `fd`, through short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal came before a byte was written; the same range is tried again.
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

}  // namespace

bool SafeFile::Write(const std::filesystem::path& file, std::string_view bytes,
                     std::string& error, bool flushFolder) {
    const std::string temp = file.string() + TEMP_SUFFIX + std::to_string(::getpid());
    auto fail = [&](const char* step) {
        // The message is built first because unlink may overwrite errno.
        error = std::string(step) + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("open");
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // close may change errno, which fail reads, so the write's own reason is kept across it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("write");
    }
    if (::close(fd) != 0) {
        return fail("close");
    }
    // Must come after the fsync: otherwise a crash could leave the new name on data that never
    // reached the disk.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail("rename");
    }
    if (!flushFolder) {
        return true;
    }
    // A bare name has no parent path, and open refuses an empty one.
    const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
    // The new contents are already in place here, so a folder that cannot be opened or flushed
    // does not turn the result to false.
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool SafeFile::IsTemporaryOf(std::string_view name, std::string_view fileName) {
    // For "a.txt", "a.txt.tmp.42" matches and "a.txt.bak" does not; what follows the suffix is not
    // checked.
    return name.size() > fileName.size() && name.substr(0, fileName.size()) == fileName &&
           name.substr(fileName.size()).rfind(TEMP_SUFFIX, 0) == 0;
}

std::string SafeFile::Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::filesystem::path SafeFile::MoveAside(const std::filesystem::path& file,
                                          std::string_view label, std::error_code& error) {
    const std::string base = file.string() + "." + std::string(label) + "-" + Timestamp();
    std::filesystem::path target = base;
    for (int n = 2; std::filesystem::exists(target, error); ++n) {
        target = base + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, error);
    return error ? std::filesystem::path() : target;
}

}  // namespace vorlix
