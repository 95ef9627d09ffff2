/*
 * Keeps saved games in a cloud folder shared with other copies of the game, next to a local JSON
 * copy of each. A cloud save is a raw data file plus a small metadata file holding its commit
 * count, writer and time. ReadCloud gives a version to work from, and CommitOver writes over it
 * only if the folder still holds that same version, comparing and writing under one exclusive
 * folder lock. ConflictCopies and ReadCopy bring in the duplicates that carry "conflict" in their
 * names. Writes go through AtomicFile, and most failures come back as an error text for the
 * caller.
 */
#include "platform/services/games/CloudSaveFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/base/JsonReader.h"
#include "platform/base/Log.h"
#include "platform/services/games/SavedGameBook.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::size_t MAX_META_BYTES = 64 * 1024;

// The time is given in UTC, so stamps from machines in different zones can be compared. gmtime_r
// fills the caller's own struct, where gmtime would share a static one between threads. A
// four-digit year takes 20 characters, well within the buffer.
std::string IsoOf(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string NowIso() {
    return IsoOf(std::chrono::system_clock::now());
}

// The file clock may count from another epoch than the system clock, so the time is carried over
// as its distance from now: a file written 60 seconds ago becomes system now minus 60 seconds. The
// two clocks are read one after the other, which can shift the result slightly.
std::string IsoOf(fs::file_time_type time) {
    return IsoOf(std::chrono::time_point_cast<std::chrono::seconds>(
        time - fs::file_time_type::clock::now() + std::chrono::system_clock::now()));
}

// The whole file, or none when it is missing, not a regular file, larger than `limit` or
// unreadable; `missing` tells the first case from the others.
std::optional<std::string> ReadSmallFile(const fs::path& file, std::size_t limit, bool& missing) {
    std::string bytes;
    const SmallFile::Status status = SmallFile::Read(file, limit, bytes);
    missing = status == SmallFile::Status::Missing;
    if (status != SmallFile::Status::Ok) {
        return std::nullopt;
    }
    return bytes;
}

// Why `file` cannot be opened for reading, in the system's words.
std::string OpenError(const fs::path& file) {
    // Opens the file again only to learn errno. O_NONBLOCK keeps the open from hanging on a pipe
    // that has no writer. If this open succeeds, the earlier failure came from something else and
    // a general reason is given.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    return "a read failed";
}

// A saved game's file: missing, read, not a saved game (Bad: the wrong size, a link, not a
// file) or unreadable, with the reason.
enum class Payload { Ok, Missing, Bad, Unreadable };

// `exact` is the size a saved game must have. With 0, any size up to MAX_DATA_BYTES is accepted,
// links are followed, and a file that is too large or not regular counts as Unreadable instead of
// Bad. The difference matters to the caller: ReadCloudLocked may move a Bad file aside, but stops
// at an Unreadable one.
Payload ReadPayload(const fs::path& file, std::size_t exact, std::string& bytes,
                    std::string& reason) {
    bytes.clear();
    struct stat info {};
    // lstat looks at the link itself where stat would follow it, so a link can be recognised
    // below. Only ENOENT means missing; another failure, such as a denied permission, must not
    // pass for a save that was never written.
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return Payload::Missing;
        }
        reason = std::strerror(errno);
        return Payload::Unreadable;
    }
    if (exact != 0 && S_ISLNK(info.st_mode)) {
        reason = "is a link, not a saved game";
        return Payload::Bad;
    }
    switch (SmallFile::Read(file, CloudSaveFolder::MAX_DATA_BYTES, bytes)) {
        case SmallFile::Status::Ok:
            if (exact != 0 && bytes.size() != exact) {
                reason = "holds " + std::to_string(bytes.size()) + " bytes, not the " +
                         std::to_string(exact) + " of a saved game";
                return Payload::Bad;
            }
            return Payload::Ok;
        case SmallFile::Status::Missing:
            return Payload::Missing;  // a link to nothing
        case SmallFile::Status::NotRegular:
            reason = "is not a regular file";
            return exact != 0 ? Payload::Bad : Payload::Unreadable;
        case SmallFile::Status::TooLarge:
            reason = "is too large (" + std::to_string(info.st_size) + " bytes)";
            return exact != 0 ? Payload::Bad : Payload::Unreadable;
        case SmallFile::Status::Unreadable:
            break;
    }
    reason = OpenError(file);
    return Payload::Unreadable;
}

// The folder's lock: a lock on the folder itself, so that no file of ours joins a shared
// folder. Where the file system has no locks the commit goes on without.
class FolderLock {
public:
    enum class Wait { Yes, No };

    // A folder that cannot be opened leaves mFd at -1, and both the locking and the destructor
    // then do nothing. The constructor does not report whether the lock was obtained, so holding
    // this object is no proof of holding the lock.
    FolderLock(const fs::path& dir, bool exclusive, Wait wait = Wait::Yes)
        : mFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        const int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait == Wait::No ? LOCK_NB : 0);
        // A signal can interrupt the wait, so EINTR tries again. Any other failure ends the loop,
        // including the one LOCK_NB gives when another process holds the lock.
        while (mFd >= 0 && ::flock(mFd, operation) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (mFd >= 0) {
            ::close(mFd);  // releases the lock
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int mFd;
};

// Each byte becomes two lower-case digits, high half first: 47 is 0x2f and gives "2f". FromHex
// reverses this.
std::string Hex(const SavedGameData& data) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : data) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

// Accepts only what Hex writes: an even number of digits, with letters in lower case. "2f" gives 2
// * 16 + 15 = 47, while "2F" or "2f0" gives nullopt. Empty text is valid and gives empty data.
std::optional<SavedGameData> FromHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    SavedGameData data;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        data.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return data;
}

// A commit count: a whole number from 0 to MAX_VERSION.
bool ValidVersion(const json& object, const char* key) {
    const auto found = object.find(key);
    // The parser stores non-negative whole numbers as unsigned, so those are compared as unsigned:
    // a value above the signed 64-bit range would turn negative if read as signed. A number
    // written as 3.0 is a floating-point value and is refused.
    return found != object.end() && found->is_number_integer() &&
           (found->is_number_unsigned() ? found->get<std::uint64_t>() <=
                                              static_cast<std::uint64_t>(CloudSaveFolder::MAX_VERSION)
                                        : found->get<std::int64_t>() >= 0 &&
                                              found->get<std::int64_t>() <= CloudSaveFolder::MAX_VERSION);
}

// The name is taken by value because it is lowered in place. The cast to unsigned char matters for
// bytes above 127, which would otherwise be negative arguments to tolower.
bool ContainsConflict(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("conflict") != std::string::npos;
}

}  // namespace

// The cloud folder may be created only when it is the default one inside dataDir. The comparison
// is made on the normalised text of the paths and does not touch the disk, so another spelling
// through a link does not count as the default. It reads mCloudDir because the parameter has been
// moved from, which requires mCloudDir to be declared before mMayCreate.
CloudSaveFolder::CloudSaveFolder(fs::path cloudDir, fs::path dataDir, std::string writer,
                                 std::size_t payloadBytes)
    : mCloudDir(std::move(cloudDir)),
      mLocalDir(dataDir / LOCAL_FOLDER),
      mWriter(std::move(writer)),
      mPayloadBytes(payloadBytes),
      mMayCreate(mCloudDir.lexically_normal() == (dataDir / DEFAULT_FOLDER).lexically_normal()) {}

bool CloudSaveFolder::ValidName(const std::string& name) {
    return SavedGameBook::ValidName(name, MAX_NAME);
}

fs::path CloudSaveFolder::LocalFile(const std::string& name) const {
    return mLocalDir / (name + ".json");
}

// A thorough read may change the folder: it creates it if allowed, clears leftovers, moves a bad
// file aside and logs warnings. A quick read does none of this and does not wait for the lock.
// Both return nullopt with `error` set when the folder or the data cannot be read, while a game
// never saved gives a version with empty data.
std::optional<CloudSaveFolder::Version> CloudSaveFolder::ReadCloud(const std::string& name,
                                                                   std::string& error,
                                                                   bool thorough) const {
    std::error_code code;
    if (!fs::is_directory(mCloudDir, code)) {
        // A named folder that is not there is a share not mounted: never made in its place.
        if (code && code != std::errc::no_such_file_or_directory) {
            // Not "missing" when the cause is another (a folder that may not be entered).
            error = "the cloud folder " + mCloudDir.string() + " cannot be reached (" +
                    code.message() + ")";
            return std::nullopt;
        }
        // Clears the "no such file" left by the check above, so that a code found below belongs to
        // the attempt to create the folder. Only the last level is created: the parent must
        // already be there.
        code.clear();
        if (!thorough || !mMayCreate || !fs::is_directory(mCloudDir.parent_path(), code) ||
            !fs::create_directory(mCloudDir, code) || code) {
            error = "the cloud folder " + mCloudDir.string() +
                    (code && mMayCreate ? " cannot be made (" + code.message() + ")"
                                        : " is not there");
            return std::nullopt;
        }
    }
    // A quick look on the main thread does not wait for another copy's commit: what it
    // might see half done, the commit's own comparison catches.
    const FolderLock lock(mCloudDir, false,
                          thorough ? FolderLock::Wait::Yes : FolderLock::Wait::No);
    return ReadCloudLocked(name, error, thorough);
}

// The caller must already have taken the folder lock. Taking it here as well would make CommitOver
// wait on itself, since flock treats two separate opens of one folder as rivals even within a
// process.
std::optional<CloudSaveFolder::Version> CloudSaveFolder::ReadCloudLocked(const std::string& name,
                                                                         std::string& error,
                                                                         bool thorough) const {
    if (thorough) {
        // A commit killed mid-way leaves its temporary files; the files they would have
        // replaced are whole.
        AtomicFile::RemoveStaleTemps(CloudFile(name));
        AtomicFile::RemoveStaleTemps(mCloudDir / (name + META_SUFFIX));
    }
    Version version;
    version.metadata.name = name;
    std::string payload;
    std::string reason;
    // Missing and Bad both go on with empty data, and the metadata is still read, so the version
    // may be above 0 with no data. Unreadable ends the read, because treating it as empty would
    // let a later commit replace a save nobody has seen.
    switch (ReadPayload(CloudFile(name), mPayloadBytes, payload, reason)) {
        case Payload::Ok:
            version.data.assign(payload.begin(), payload.end());
            break;
        case Payload::Missing:
            break;
        case Payload::Bad:
            // Not a saved game: kept for whoever wants to look, and read as never written,
            // so that the next commit puts a saved game in its place.
            if (thorough) {
                // If the rename fails the read fails too, so the bad file is not reported as an
                // empty save while it still sits under the game's name. A quick read skips this
                // step and simply sees empty data.
                const fs::path aside = AtomicFile::AsideName(CloudFile(name), CORRUPT_LABEL);
                std::error_code moved;
                fs::rename(CloudFile(name), aside, moved);
                if (moved) {
                    error = CloudFile(name).string() + " " + reason + " and cannot be moved aside (" +
                            moved.message() + ")";
                    return std::nullopt;
                }
                Log::Error(CloudFile(name).string() + " " + reason + "; kept aside as " +
                           aside.filename().string() + ", the next commit replaces it");
            }
            break;
        case Payload::Unreadable:
            error = CloudFile(name).string() + " cannot be read (" + reason + ")";
            return std::nullopt;
    }
    const bool hasPayload = !version.data.empty();
    const fs::path metaFile = mCloudDir / (name + META_SUFFIX);
    bool metaMissing = false;
    const std::optional<std::string> metaText = ReadSmallFile(metaFile, MAX_META_BYTES, metaMissing);
    if (metaText) {
        std::string parseError;
        // Text that does not parse becomes a null value, which is not an object, so broken JSON
        // and JSON of the wrong shape take the same path below.
        const json meta = JsonReader::Parse(*metaText, parseError).value_or(json());
        if (meta.is_object() && ValidVersion(meta, "version")) {
            // Only the version is required. A missing writer or time, or one of the wrong type, is
            // left as it was without losing the commit count.
            version.metadata.version = meta["version"].get<std::int64_t>();
            if (meta.contains("writer") && meta["writer"].is_string()) {
                version.metadata.writer = meta["writer"].get<std::string>();
            }
            if (meta.contains("time") && meta["time"].is_string()) {
                version.metadata.time = meta["time"].get<std::string>();
            }
        } else if (thorough) {
            Log::Warning(metaFile.string() + " is not valid saved-game metadata; version 0 assumed");
        }
    } else if (thorough && (!metaMissing || hasPayload)) {
        // Data without its metadata: copied by hand, or its metadata has not synced yet.
        Log::Warning(metaFile.string() + " is missing or unreadable; version 0 assumed");
    }
    return version;
}

// For a game named "slot1", "slot1 (conflicted copy)" is listed, while "slot1" itself, names
// starting with "slot1.meta" and temporary files are not. The word is looked for only after the
// game's name, so a game with "conflict" in its own name does not match by that alone. A folder
// that cannot be listed gives an empty result.
std::vector<fs::path> CloudSaveFolder::ConflictCopies(const std::string& name) const {
    std::vector<std::pair<fs::file_time_type, fs::path>> copies;
    std::error_code error;
    const std::string metaStem = name + ".meta";
    for (const auto& entry : fs::directory_iterator(mCloudDir, error)) {
        const std::string file = entry.path().filename().string();
        // The metadata's own conflict copies say nothing the copy of the data does not.
        if (file == name || file.rfind(name, 0) != 0 || file.rfind(metaStem, 0) == 0 ||
            file.rfind(name + AtomicFile::TEMP_SUFFIX, 0) == 0 ||
            !ContainsConflict(file.substr(name.size()))) {
            continue;
        }
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) {
            copies.emplace_back(entry.last_write_time(ignored), entry.path());
        }
    }
    // Pairs compare by time first, so the oldest copy comes first, and copies with equal times are
    // ordered by path.
    std::sort(copies.begin(), copies.end());
    std::vector<fs::path> paths;
    for (auto& copy : copies) {
        paths.push_back(std::move(copy.second));
    }
    return paths;
}

// A copy has no metadata read for it: its version keeps the default, the writer is made from the
// file name and the time is the file's last change.
std::optional<CloudSaveFolder::Version> CloudSaveFolder::ReadCopy(const std::string& name,
                                                                  const fs::path& copy,
                                                                  std::string& error) const {
    Version version;
    version.metadata.name = name;
    version.metadata.writer = "conflict copy " + copy.filename().string();
    std::error_code ignored;
    version.metadata.time = IsoOf(fs::last_write_time(copy, ignored));
    std::string bytes;
    std::string reason;
    // Passing 0 leaves the size check to the lines below, so a copy of the wrong size becomes an
    // error for this copy alone and the file stays where it is.
    const Payload read = ReadPayload(copy, 0, bytes, reason);
    if (read == Payload::Ok && mPayloadBytes != 0 && bytes.size() != mPayloadBytes) {
        reason = "holds " + std::to_string(bytes.size()) + " bytes, not the " +
                 std::to_string(mPayloadBytes) + " of a saved game";
    } else if (read == Payload::Ok) {
        version.data.assign(bytes.begin(), bytes.end());
        return version;
    } else if (read == Payload::Missing) {
        reason = "is gone";
    }
    error = copy.string() + " cannot be read (" + reason + ")";
    return std::nullopt;
}

// Compares, then swaps. With a base at version 4, the commit writes version 5 only if the folder
// still holds version 4 with the same data; otherwise it returns Changed and writes nothing, and
// the caller has to read again. `written` is set only on Written and `error` only on Failed.
CloudSaveFolder::CommitResult CloudSaveFolder::CommitOver(const Version& base,
                                                          const SavedGameData& data,
                                                          SavedGameMetadata& written,
                                                          std::string& error) {
    const std::string& name = base.metadata.name;
    // Exclusive and held until the function returns, so that no other copy honouring the lock can
    // commit between the comparison and the write.
    const FolderLock lock(mCloudDir, true);
    std::string readError;
    // A quick read is enough here, as the comparison needs only the contents, and it keeps the
    // commit from moving files or repeating warnings.
    const std::optional<Version> cloud = ReadCloudLocked(name, readError, false);
    if (!cloud) {
        // What cannot be read may hold a higher level: never written over unseen.
        error = readError;
        return CommitResult::Failed;
    }
    // The version alone is not enough: data and metadata are separate files, so new data can sit
    // beside an old version number. Comparing the bytes catches that case.
    if (cloud->metadata.version != base.metadata.version || cloud->data != base.data) {
        return CommitResult::Changed;
    }
    const std::optional<SavedGameMetadata> done =
        WriteCloud(name, data, base.metadata.version + 1, error);
    if (!done) {
        return CommitResult::Failed;
    }
    written = *done;
    return CommitResult::Written;
}

// If the data is replaced but the metadata is not, this fails with the new data left under the old
// version. Another CommitOver from the same base then finds different data and returns Changed,
// unless the new data equals the old.
std::optional<SavedGameMetadata> CloudSaveFolder::WriteCloud(const std::string& name,
                                                             const SavedGameData& data,
                                                             std::int64_t version,
                                                             std::string& error) {
    SavedGameMetadata metadata{name, version, mWriter, NowIso(), 0};
    // The writer's name may hold bytes that are not valid UTF-8. The dump below replaces them,
    // where the default handling would throw.
    const json meta = {{"version", version}, {"writer", mWriter}, {"time", metadata.time}};
    // The data first: a reader between the two sees new data under the old version, which
    // only makes it open again sooner.
    if (!AtomicFile::Replace(CloudFile(name), std::string(data.begin(), data.end()), error) ||
        !AtomicFile::Replace(mCloudDir / (name + META_SUFFIX),
                         meta.dump(2, ' ', false, json::error_handler_t::replace) + "\n", error)) {
        return std::nullopt;
    }
    return metadata;
}

// Returns nullopt for a copy that is missing, unreadable or malformed; only a missing one passes
// without a warning, being normal before the first write. The file is left in place in each case.
std::optional<CloudSaveFolder::Local> CloudSaveFolder::ReadLocal(const std::string& name) const {
    AtomicFile::RemoveStaleTemps(LocalFile(name));
    bool missing = false;
    // Hex text takes two characters per byte, so the limit is twice the largest save plus room for
    // the other keys.
    const auto text = ReadSmallFile(LocalFile(name), 2 * MAX_DATA_BYTES + MAX_META_BYTES, missing);
    if (!text) {
        if (!missing) {
            Log::Warning(LocalFile(name).string() + " cannot be read; it is ignored");
        }
        return std::nullopt;
    }
    std::string parseError;
    const json local = JsonReader::Parse(*text, parseError).value_or(json());
    std::optional<SavedGameData> data;
    if (local.is_object() && local.contains("data") && local["data"].is_string()) {
        data = FromHex(local["data"].get<std::string>());
    }
    // The data is tested first: it is set only when `local` is an object, so the version is looked
    // up in an object.
    if (!data || !ValidVersion(local, "version")) {
        Log::Warning(LocalFile(name).string() + " is not a saved-game copy; it is ignored");
        return std::nullopt;
    }
    Local result;
    result.version.data = std::move(*data);
    // The writer is not stored in the local file; this copy's own name is filled in. A missing
    // time becomes an empty string, which WriteLocal replaces with the current time if the copy is
    // saved again.
    result.version.metadata = {name, local["version"].get<std::int64_t>(), mWriter,
                               local.contains("time") && local["time"].is_string()
                                   ? local["time"].get<std::string>()
                                   : std::string(),
                               0};
    // A missing or invalid pendingBase leaves the field unset and does not reject the copy, whose
    // data and version are still good.
    if (ValidVersion(local, "pendingBase")) {
        result.pendingBase = local["pendingBase"].get<std::int64_t>();
    }
    return result;
}

// For callers that need only success or failure: it logs the reason that the other overload hands
// back.
bool CloudSaveFolder::WriteLocal(const std::string& name, const Local& local) {
    std::string error;
    if (!WriteLocal(name, local, error)) {
        Log::Error("The local copy " + LocalFile(name).string() + " cannot be written (" + error +
                   ")");
        return false;
    }
    return true;
}

bool CloudSaveFolder::WriteLocal(const std::string& name, const Local& local, std::string& error) {
    // The result of creating the folder is not examined here; success is judged by the file write
    // at the end.
    std::error_code code;
    fs::create_directories(mLocalDir, code);
    json text = {{"version", local.version.metadata.version},
                 {"time", local.version.metadata.time.empty() ? NowIso()
                                                              : local.version.metadata.time},
                 {"data", Hex(local.version.data)}};
    // The key is written only when there is a value, so its absence in the file is what ReadLocal
    // turns back into an unset pendingBase. A base of 0 is a value and is written.
    if (local.pendingBase) {
        text["pendingBase"] = *local.pendingBase;
    }
    return AtomicFile::Replace(LocalFile(name), text.dump(2) + "\n", error);
}

}  // namespace vorlix
