#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"

// What every fuzz target shares: a property check that stops the run with a reason (libFuzzer
// keeps the input that did it), a quiet log (bad input is logged by design, and a line per
// input would slow the run tenfold), and a scratch folder for parsers that read files.
namespace vorlix::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n%s\n", file, line, condition,
                 detail.c_str());
    std::abort();
}

inline void QuietLog() {
    Log::SetSink([](LogLevel, std::string_view) {});
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An input that holds several files: the parts between lines of "--" (a missing part is a
// missing file; an empty one an empty file), so that a corpus entry stays readable.
inline std::vector<std::string_view> Parts(std::string_view input, std::size_t most) {
    static constexpr std::string_view SEPARATOR = "\n--\n";
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < most) {
        const std::size_t at = input.find(SEPARATOR);
        if (at == std::string_view::npos) {
            break;
        }
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + SEPARATOR.size());
    }
    parts.push_back(input);
    return parts;
}

// True when `text` is UTF-8 (what a JSON writer can keep exactly).
inline bool IsUtf8(const std::string& text) {
    try {
        static_cast<void>(nlohmann::json(text).dump());
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// An empty folder of this process's own, emptied again for every input and removed at exit;
// in memory where the machine has /dev/shm, since the stores fsync every write.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        mPath = base / ("vorlix-fuzz-" + std::to_string(::getpid()));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Fresh() {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
        return mPath;
    }

private:
    std::filesystem::path mPath;
};

inline const std::filesystem::path& ScratchDir() {
    static ScratchFolder folder;
    return folder.Fresh();
}

}  // namespace vorlix::fuzz

#define VORLIX_FUZZ_CHECK(condition, detail)                                   \
    do {                                                                       \
        if (!(condition)) {                                                    \
            ::vorlix::fuzz::Fail(__FILE__, __LINE__, #condition, (detail));    \
        }                                                                      \
    } while (false)
