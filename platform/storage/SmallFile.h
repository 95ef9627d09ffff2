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

    SmallFile() = delete;

    // The whole of `file` into `bytes` when it is a regular file of at most `limit` bytes.
    static Status Read(const std::filesystem::path& file, std::size_t limit, std::string& bytes);

    // "does not exist", "is not a regular file", "is too large", "cannot be read".
    static const char* Describe(Status status);
};

}  // namespace vorlix
