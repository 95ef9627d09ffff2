#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/games/CloudSaveFolder.h"
#include "platform/services/games/CloudWriter.h"
#include "platform/services/games/SavedGameBook.h"
#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// The desktop's saved games, kept in the cloud folder (CloudSaveFolder): the opens with their
// conflicts (the open requests and handles are kept by a SavedGameBook), and the commits being
// flushed on the writer thread. Sign-in belongs to the game services that own it: they say when a player is
// signed in (who writes) and when not. Every answer goes through `post`, the owner's queue
// of later-frame calls, so that its answers and the sign-in's keep the order they were asked
// in.
class CloudSavedGames {
public:
    using Post = std::function<void(std::function<void()> call)>;

    CloudSavedGames(std::filesystem::path cloudDir, std::filesystem::path dataDir, Post post);
    CloudSavedGames(const CloudSavedGames&) = delete;
    CloudSavedGames& operator=(const CloudSavedGames&) = delete;

    // Saved games were asked for when the services were initialised.
    void setTurnedOn(bool on) { mTurnedOn = on; }
    // The exact size of every saved game (0: any); see CloudSaveFolder.
    void setPayloadBytes(std::size_t bytes) { mPayloadBytes = bytes; }
    // `writer` names this player on this machine in what it commits.
    void SignedIn(const std::string& writer);
    // The handles go; commits on their way still finish.
    void SignedOut();
    // Makes every frame begin by waiting for the commits still being written.
    void setWaitForWrites(bool wait) { mWaitForWrites = wait; }

    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict,
                                          SavedGameConflictCallback onConflict,
                                          SavedGameOpenCallback onOpened);
    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             SavedGameOpenCallback onOpened);
    void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead);
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, SavedGameWriteCallback onWritten);
    bool IsOpen(const SavedGameMetadata& game) const;
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const;

    // Hands the finished commits to their callbacks; the owner calls it as a frame begins.
    void OnFrameBegin();

private:
    struct OpenRequest : SavedGameBook::OpenRequest {
        // Conflict copies this open could not read or remove: left for the next open.
        std::set<std::filesystem::path> passed;
    };
    using Handle = SavedGameBook::Handle;
    struct Commit {
        SavedGameMetadata game;
        Handle handle;  // as it was when committed
        SavedGameData data;
        SavedGameWriteCallback onWritten;
    };

    bool Ready() const { return mTurnedOn && mSignedIn && mFolder; }
    void StartOpen(std::shared_ptr<OpenRequest> request);
    void ContinueOpen(const std::shared_ptr<OpenRequest>& request);
    // `dropUnmerged` runs once the chosen version is the cloud's.
    void OfferConflict(const std::shared_ptr<OpenRequest>& request,
                       CloudSaveFolder::Version original, CloudSaveFolder::Version unmerged,
                       std::function<void()> dropUnmerged);
    SavedGameMetadata NewHandle(const CloudSaveFolder::Version& version);
    // Keeps a commit that could not reach the cloud for the next open.
    void KeepPending(const Handle& handle, const SavedGameData& data);
    // Whether commits of `name` are still being written.
    bool Writing(const std::string& name) const;
    void CollectWrites();

    std::filesystem::path mCloudDir;
    std::filesystem::path mDataDir;
    Post mPost;
    bool mTurnedOn = false;
    bool mSignedIn = false;
    bool mWaitForWrites = false;
    std::size_t mPayloadBytes = 0;
    // Made at the first sign-in and kept: commits under way still need it.
    std::unique_ptr<CloudSaveFolder> mFolder;
    SavedGameBook mBook;
    std::map<std::uint64_t, Commit> mWrites;
    std::uint64_t mNextWrite = 1;
    // Last: it finishes its commits before anything else goes.
    CloudWriter mWriter;
};

}  // namespace vorlix
