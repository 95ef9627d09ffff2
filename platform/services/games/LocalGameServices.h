#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/services/games/CloudSaveFolder.h"
#include "platform/services/games/CloudWriter.h"
#include "platform/services/games/LeaderboardScreen.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/games/LeaderboardStore.h"

namespace vorlix {

class GameObject;

// The game services of a desktop: the player is the account's user, the leaderboard is kept
// in `<data>/services.db`, saved games are files in the cloud folder, and the leaderboard
// screen is an overlay drawn on the canvas over the game. Commits are flushed to the disk on
// a writer thread; everything else runs on the main thread.
//
// Sign-in succeeds when the user's profile can be read and the store opened; the
// configuration's "signIn": "fail" (or setSignInOverride) makes it fail, and
// "signInDelaySeconds" delays the answer, so that every branch can be played.
class LocalGameServices : public GameServices {
public:
    struct Settings {
        std::filesystem::path dataDir;
        std::filesystem::path cloudDir;
        bool signInFails = false;
        double signInDelaySeconds = 0.0;
    };

    explicit LocalGameServices(Settings settings);
    ~LocalGameServices() override;

    // Test hook: true or false decides every sign-in from now on; none goes back to the
    // configuration.
    void setSignInOverride(std::optional<bool> succeeds) { mSignInOverride = succeeds; }
    const Settings& settings() const { return mSettings; }
    // Makes every frame begin by waiting for the commits still being written, so that a
    // commit always completes in the frame after it (headless sessions, tests).
    void setWaitForWrites(bool wait) { mWaitForWrites = wait; }
    // Open once signed in.
    const LeaderboardStore* store() const { return mStore.get(); }

    void Initialize(const Configuration& configuration) override;
    bool initialized() const override { return mInitialized; }

    bool authenticated() const override { return mAuthenticated; }
    std::string userName() const override { return mAuthenticated ? mUserName : std::string(); }
    void Authenticate(Completion onDone) override;
    void SignOut() override;

    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     Completion onDone) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    bool leaderboardOpen() const override;
    void CloseLeaderboardUI() override;
    void SetLeaderboardTexts(const LeaderboardTexts& texts) override { mLeaderboardTexts = texts; }
    std::optional<std::int64_t> lastReportedScore() const override { return mLastScore; }

    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict,
                                          SavedGameConflictCallback onConflict,
                                          SavedGameOpenCallback onOpened) override;
    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             SavedGameOpenCallback onOpened) override;
    void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, SavedGameWriteCallback onWritten) override;
    bool IsOpen(const SavedGameMetadata& game) const override;
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const override;

    // While the leaderboard screen is open it takes the back key (closing it) and the arrow
    // keys, so that neither reaches the game.
    void OnInput(Engine& engine) override;
    // Hands the finished commits to their callbacks, then runs what is due.
    void OnFrameBegin(Engine& engine) override;

private:
    struct OpenRequest {
        std::string name;
        DataSource source;
        ConflictResolutionStrategy strategy;
        bool prefetch;
        SavedGameConflictCallback onConflict;
        SavedGameOpenCallback onOpened;
        int rounds = 0;
    };
    struct Handle {
        std::string name;
        std::int64_t version;
        SavedGameData data;
    };
    struct Commit {
        SavedGameMetadata game;
        Handle handle;  // as it was when committed
        SavedGameData data;
        SavedGameWriteCallback onWritten;
    };

    bool SignInNow(std::string& reason);
    bool SavedGamesReady() const { return mInitialized && mSavedGames && mAuthenticated && mFolder; }
    void StartOpen(std::shared_ptr<OpenRequest> request);
    void ContinueOpen(const std::shared_ptr<OpenRequest>& request);
    void OfferConflict(const std::shared_ptr<OpenRequest>& request, CloudSaveFolder::Version original,
                       CloudSaveFolder::Version unmerged, std::function<void()> dropUnmerged);
    void FinishOpen(const std::shared_ptr<OpenRequest>& request, SavedGameRequestStatus status,
                    SavedGameMetadata game = {});
    SavedGameMetadata NewHandle(const CloudSaveFolder::Version& version);
    // Keeps a commit that could not reach the cloud for the next open.
    void KeepPending(const Handle& handle, const SavedGameData& data);
    // Whether commits of `name` are still being written.
    bool Writing(const std::string& name) const;
    void CollectWrites();

    Settings mSettings;
    std::optional<bool> mSignInOverride;
    bool mInitialized = false;
    bool mSavedGames = false;
    bool mAuthenticated = false;
    bool mSignInPending = false;
    std::vector<Completion> mSignInWaiting;
    LeaderboardTexts mLeaderboardTexts;
    std::string mUserName;
    std::unique_ptr<LeaderboardStore> mStore;
    std::unique_ptr<CloudSaveFolder> mFolder;
    std::optional<std::int64_t> mLastScore;
    std::map<std::uint64_t, Handle> mHandles;
    std::uint64_t mNextHandle = 1;
    Ref<GameObject> mScreen;
    std::map<std::uint64_t, Commit> mWrites;
    std::uint64_t mNextWrite = 1;
    bool mWaitForWrites = false;
    // Last: it finishes its commits before anything else goes.
    CloudWriter mWriter;
};

}  // namespace vorlix
