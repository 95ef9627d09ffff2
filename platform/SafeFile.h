#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorlix {

// Files that must never be left half written or lost: atomic replacement and moving a
// damaged file out of the way under a dated name.
class SafeFile {
public:
    static constexpr const char* TEMP_SUFFIX = ".tmp.";

    SafeFile() = delete;

    // Replaces `file` so that a reader, or a crash, sees the old contents or the new ones and
    // never a mix: a temporary file beside it (`FILE.tmp.PID`), written in full, flushed to
    // the disk, renamed over the file, and the folder flushed so the rename lasts too.
    // False with the failed step and the system's reason in `error` ("open: Permission
    // denied"); the temporary file is removed then and the old file is left as it was.
    // `flushFolder` false leaves the folder's flush to a later write in the same folder (the
    // rename is then only as lasting as the filesystem's journal makes it within seconds; the
    // file is whole either way).
    static bool Write(const std::filesystem::path& file, std::string_view bytes,
                      std::string& error, bool flushFolder = true);

    // Whether `name` is the temporary file of a write of `fileName` (by any process).
    static bool IsTemporaryOf(std::string_view name, std::string_view fileName);

    // Renames `file` to `FILE.LABEL-YYYYMMDD-HHMMSS` (local time; "-2", "-3"... when taken)
    // and returns the new path; empty with `error` set when it cannot be moved.
    static std::filesystem::path MoveAside(const std::filesystem::path& file,
                                           std::string_view label, std::error_code& error);
    // "YYYYMMDD-HHMMSS", local time now.
    static std::string Timestamp();
};

}  // namespace vorlix
