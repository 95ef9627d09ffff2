#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorlix {

// Whole-file and whole-record writes that a crash or a full disk cannot leave half done.
class AtomicFile {
public:
    // Temporary files are named <file> + TEMP_SUFFIX + <writer's pid>, with "." and a number
    // after it when that name is taken.
    static constexpr const char* TEMP_SUFFIX = ".tmp.";
    static constexpr int MAX_TEMP_ATTEMPTS = 16;

    // Replaces `file` with `bytes`: a temporary file beside it, written, flushed to disk and
    // renamed over it, then the folder flushed. The temporary file is made new (never a file,
    // or a link, that was already there). On failure the old file is untouched, the temporary
    // file is gone and `error` names the step and the reason.
    static bool Replace(const std::filesystem::path& file, std::string_view bytes,
                        std::string& error);

    // Removes the temporary files of `file` whose writer is gone (killed mid-way: they hold
    // nothing the file lacks) or is this process; never while this process may be writing it.
    static void RemoveStaleTemps(const std::filesystem::path& file);

    // Writes all of `bytes` to `fd`, through short writes and interruptions.
    static bool WriteAll(int fd, std::string_view bytes);

    // Appends `record` to a file opened with O_APPEND as one write; a record that could only
    // be written in part is cut off again, so the file holds it whole or not at all.
    static bool Append(int fd, std::string_view record);

    // Where a damaged `file` is moved aside: `FILE.LABEL-YYYYMMDD-HHMMSS` (local time), with
    // "-2", "-3"... when that name is taken.
    static std::filesystem::path AsideName(const std::filesystem::path& file,
                                           std::string_view label);
};

}  // namespace vorlix
