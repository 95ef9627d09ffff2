// The cloud folder as a sync tool or another machine may leave it: the saved game, its
// metadata, this machine's copy and a conflict copy (the input's parts, in that order). The
// folder always reads; the payload round-trips byte for byte through a commit made on what was
// read, as the next commit would make it; a local copy that is accepted writes back to the
// same values; a conflict copy is found and read as it is.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/services/games/CloudSaveFolder.h"

namespace fs = std::filesystem;
using vorlix::CloudSaveFolder;
using vorlix::SavedGameData;

namespace {

constexpr const char* NAME = "Vorlix_SavedGame";

void Write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

SavedGameData Bytes(std::string_view text) {
    return SavedGameData(text.begin(), text.end());
}

std::string Describe(const CloudSaveFolder::Version& version) {
    return "version " + std::to_string(version.metadata.version) + " by \"" +
           version.metadata.writer + "\", " + std::to_string(version.data.size()) + " bytes";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlix::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = vorlix::fuzz::ScratchDir();
    const std::vector<std::string_view> parts =
        vorlix::fuzz::Parts(vorlix::fuzz::AsText(data, size), 4);
    const fs::path cloudDir = dir / "cloud";
    fs::create_directories(cloudDir);
    Write(cloudDir / NAME, parts[0]);
    if (parts.size() > 1) {
        Write(cloudDir / (std::string(NAME) + CloudSaveFolder::META_SUFFIX), parts[1]);
    }
    if (parts.size() > 2) {
        Write(dir / "data" / CloudSaveFolder::LOCAL_FOLDER / (std::string(NAME) + ".json"),
              parts[2]);
    }
    const std::string copyName = std::string(NAME) + " (conflicted copy 2026-12-24)";
    if (parts.size() > 3) {
        Write(cloudDir / copyName, parts[3]);
    }

    CloudSaveFolder folder(cloudDir, dir / "data", "fuzz-machine");
    std::string error;
    const auto cloud = folder.ReadCloud(NAME, error);
    VORLIX_FUZZ_CHECK(cloud.has_value(), "a readable cloud folder did not read: " + error);
    VORLIX_FUZZ_CHECK(cloud->data == Bytes(parts[0]), "the payload read is not the file");
    VORLIX_FUZZ_CHECK(cloud->metadata.version >= 0 &&
                          cloud->metadata.version <= CloudSaveFolder::MAX_VERSION,
                      Describe(*cloud));
    const auto quick = folder.ReadCloud(NAME, error, false);
    VORLIX_FUZZ_CHECK(quick && quick->data == cloud->data &&
                          quick->metadata.version == cloud->metadata.version,
                      "a quick look differs from a thorough one");

    // The next commit, made on what was read (none follows the last version).
    if (cloud->metadata.version < CloudSaveFolder::MAX_VERSION) {
        const std::int64_t next = cloud->metadata.version + 1;
        vorlix::SavedGameMetadata written;
        VORLIX_FUZZ_CHECK(folder.CommitOver(*cloud, cloud->data, written, error) ==
                              CloudSaveFolder::CommitResult::Written,
                          "the commit failed: " + error);
        const auto again = folder.ReadCloud(NAME, error);
        VORLIX_FUZZ_CHECK(again && again->data == cloud->data && again->metadata.version == next &&
                              again->metadata.writer == folder.writer() &&
                              again->metadata.time == written.time,
                          again ? Describe(*again) : error);
        // A second commit on the same base has lost the race.
        VORLIX_FUZZ_CHECK(folder.CommitOver(*cloud, cloud->data, written, error) ==
                              CloudSaveFolder::CommitResult::Changed,
                          "a commit over a version already followed was written");
    }

    if (const auto local = folder.ReadLocal(NAME)) {
        VORLIX_FUZZ_CHECK(local->version.metadata.version >= 0 &&
                              local->version.metadata.version <= CloudSaveFolder::MAX_VERSION,
                          Describe(local->version));
        VORLIX_FUZZ_CHECK(folder.WriteLocal(NAME, *local), "the local copy cannot be written");
        const auto back = folder.ReadLocal(NAME);
        VORLIX_FUZZ_CHECK(back && back->version.data == local->version.data &&
                              back->version.metadata.version == local->version.metadata.version &&
                              back->pendingBase == local->pendingBase &&
                              (local->version.metadata.time.empty() ||
                               back->version.metadata.time == local->version.metadata.time),
                          "the local copy did not read back: " + Describe(local->version));
    }

    const auto copies = folder.ConflictCopies(NAME);
    if (parts.size() > 3) {
        VORLIX_FUZZ_CHECK(copies.size() == 1 && copies[0].filename() == copyName,
                          std::to_string(copies.size()) + " conflict copies found");
        const auto copy = folder.ReadCopy(NAME, copies[0], error);
        VORLIX_FUZZ_CHECK(copy && copy->data == Bytes(parts[3]),
                          "the conflict copy read is not the file");
    } else {
        VORLIX_FUZZ_CHECK(copies.empty(), copies.front().string() + " taken for a conflict copy");
    }

    // The game's folder: a saved game is 4 bytes, and anything else is moved aside unread.
    const CloudSaveFolder game(cloudDir, dir / "data", "fuzz-machine", 4);
    const auto level = game.ReadCloud(NAME, error);
    VORLIX_FUZZ_CHECK(level.has_value(), "the game's folder did not read: " + error);
    VORLIX_FUZZ_CHECK(level->data.empty() || level->data.size() == 4,
                      std::to_string(level->data.size()) + " bytes read as a saved game");
    VORLIX_FUZZ_CHECK((parts[0].size() == 4) == fs::exists(cloudDir / NAME),
                      "a file of " + std::to_string(parts[0].size()) + " bytes was " +
                          (parts[0].size() == 4 ? "moved aside" : "kept as the saved game"));
    return 0;
}
