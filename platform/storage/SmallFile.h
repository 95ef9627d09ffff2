#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorlix {

// Reads a file from outside that must be small and regular: a pipe or a device would block
// the reader, a huge file would only exhaust memory.
class SmallFile {
public:
    enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };

    // Every file the game reads for itself (preferences, configuration, messages, labels,
    // scripts, documents) is far below this; a larger one is refused, not read.
    static constexpr std::size_t LIMIT = 1 << 20;

    SmallFile() = delete;

    // The whole of `file` into `bytes` when it is a regular file of at most `limit` bytes.
    // The file is opened without blocking and judged by what was opened.
    static Status Read(const std::filesystem::path& file, std::size_t limit, std::string& bytes);
    static Status Read(const std::filesystem::path& file, std::string& bytes) {
        return Read(file, LIMIT, bytes);
    }

    // "does not exist", "is not a regular file", "is too large", "cannot be read".
    static const char* Describe(Status status);
};

}  // namespace vorlix
