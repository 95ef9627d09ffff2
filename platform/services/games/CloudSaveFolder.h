#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// The saved games as files: in the cloud folder (which a sync tool may share between
// machines) `NAME` holds exactly the game's bytes and `NAME.meta.json` the version, writer
// and time of the last commit. This machine keeps its own copy in `<data>/saves/NAME.json`:
// the version it last saw (what an open answers from when the cloud cannot be reached) and a
// commit that could not reach the cloud, which waits there for the next open.
//
// Copies of the game on one machine that share the folder take turns through a lock on the
// folder: a commit reads, compares and writes both files while holding it, so two writers
// never commit the same version and a reader never sees one's data with the other's version.
class CloudSaveFolder {
public:
    static constexpr const char* META_SUFFIX = ".meta.json";
    static constexpr const char* LOCAL_FOLDER = "saves";
    // The only cloud folder that is ever made: `<data>/cloud`. A named one may be an
    // unmounted share, and making an empty one in its place would hide that.
    static constexpr const char* DEFAULT_FOLDER = "cloud";
    // The label of a cloud file that is not a saved game, moved aside: `NAME.corrupt-<date>`.
    static constexpr const char* CORRUPT_LABEL = "corrupt";
    // Larger payloads are refused (a saved game is a few bytes; this is a sanity bound).
    static constexpr std::size_t MAX_DATA_BYTES = 3 << 20;
    // Versions beyond this are doubtful metadata: far more commits than a game makes, and
    // the next commit's number must still fit.
    static constexpr std::int64_t MAX_VERSION = std::int64_t{1} << 53;

    struct Version {
        SavedGameMetadata metadata;
        SavedGameData data;
    };

    // A version of this machine: the last one seen, or a commit waiting to reach the cloud.
    struct Local {
        Version version;
        // The cloud version a waiting commit was made on; none when nothing waits.
        std::optional<std::int64_t> pendingBase;
    };

    // What a commit that compares first found.
    enum class CommitResult { Written, Changed, Failed };

    // `payloadBytes`, when not 0, is the exact size of every saved game: a stored file of
    // another size (or a link, or not a file) is not one.
    CloudSaveFolder(std::filesystem::path cloudDir, std::filesystem::path dataDir,
                    std::string writer, std::size_t payloadBytes = 0);

    const std::filesystem::path& cloudDir() const { return mCloudDir; }
    const std::string& writer() const { return mWriter; }
    bool mayCreate() const { return mMayCreate; }

    static constexpr std::size_t MAX_NAME = 100;
    // Letters, digits, '_' and '-' only, 1 to MAX_NAME of them: a name never leaves the folder.
    static bool ValidName(const std::string& name);

    // The cloud's version (version 0 and no data when it was never written); none, with the
    // reason in `error`, when the cloud folder cannot be reached or the files not read.
    // `thorough` makes the default folder when missing, logs doubtful metadata and moves a
    // cloud file that is not a saved game aside (logged; it then reads as never written); a
    // quick look (whether a handle is still open, the headless state line) does none of it.
    std::optional<Version> ReadCloud(const std::string& name, std::string& error,
                                     bool thorough = true) const;
    // Copies a sync tool left beside the saved game ("NAME (… conflicted copy …)",
    // "NAME.sync-conflict-…"), oldest first.
    std::vector<std::filesystem::path> ConflictCopies(const std::string& name) const;
    // None, with the reason in `error`, when the copy cannot be read whole (unreadable, too
    // large, or not the size of a saved game: a sync tool may still be writing it).
    std::optional<Version> ReadCopy(const std::string& name, const std::filesystem::path& copy,
                                    std::string& error) const;
    // Writes `data` as the version after `base`, by this writer, if the cloud still holds
    // `base` (its version and data): Changed when another writer came first, Failed with
    // `error` when the files cannot be written. Holds the folder's lock throughout.
    CommitResult CommitOver(const Version& base, const SavedGameData& data,
                            SavedGameMetadata& written, std::string& error);
    // Writes `data` as version `version` by this writer: the payload, then its metadata,
    // each replaced atomically. The version written, or none with `error`.
    std::optional<SavedGameMetadata> WriteCloud(const std::string& name, const SavedGameData& data,
                                                std::int64_t version, std::string& error);

    std::optional<Local> ReadLocal(const std::string& name) const;
    bool WriteLocal(const std::string& name, const Local& local);
    // The same without logging (the writer thread); false with `error`.
    bool WriteLocal(const std::string& name, const Local& local, std::string& error);

private:
    std::filesystem::path CloudFile(const std::string& name) const { return mCloudDir / name; }
    std::filesystem::path LocalFile(const std::string& name) const;
    std::optional<Version> ReadCloudLocked(const std::string& name, std::string& error,
                                           bool thorough) const;

    std::filesystem::path mCloudDir;
    std::filesystem::path mLocalDir;
    std::string mWriter;
    std::size_t mPayloadBytes = 0;
    bool mMayCreate = false;
};

}  // namespace vorlix
