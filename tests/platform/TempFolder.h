#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

namespace vorlix::testing {

// A folder of the running test's own under the system's temporary folder, empty at the start
// and removed at the end; the test's name and the process keep parallel runs apart.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
        : mPath(std::filesystem::temp_directory_path() /
                ("vorlix-" + prefix + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return mPath / name;
    }

private:
    std::filesystem::path mPath;
};

}  // namespace vorlix::testing
