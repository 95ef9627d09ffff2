#include "platform/storage/SmallFile.h"

#include <sys/stat.h>
#include <fstream>
#include <iterator>

namespace vorlix {

SmallFile::Status SmallFile::Read(const std::filesystem::path& file, std::size_t limit,
                                  std::string& bytes) {
    bytes.clear();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return Status::Missing;
    }
    if (!S_ISREG(info.st_mode)) {
        return Status::NotRegular;
    }
    if (static_cast<std::size_t>(info.st_size) > limit) {
        return Status::TooLarge;
    }
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || (!in.good() && !in.eof())) {
        bytes.clear();
        return Status::Unreadable;
    }
    return Status::Ok;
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
