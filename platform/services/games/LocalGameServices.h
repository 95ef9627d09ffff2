#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/games/CloudSavedGames.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/games/LeaderboardScreenSlot.h"
#include "platform/services/games/LeaderboardStore.h"

namespace vorlix {

// The game services of a desktop: the player is the account's user, the leaderboard is kept
// in `<data>/services.db`, and the leaderboard screen is an overlay drawn on the canvas over
// the game of the engine the services were added to. The saved games are the cloud folder's
// (CloudSavedGames), which flush their commits on a writer thread; everything else runs on
// the main thread but the leaderboard's inserts, which its store makes on a writer thread.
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
    void setWaitForWrites(bool wait) {
        mWaitForWrites = wait;
        mSavedGames.setWaitForWrites(wait);
    }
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
    bool leaderboardOpen() const override { return mScreen.open(); }
    void CloseLeaderboardUI() override { mScreen.Close(); }
    void SetLeaderboardTexts(const LeaderboardTexts& texts) override { mLeaderboardTexts = texts; }
    std::optional<std::int64_t> lastReportedScore() const override { return mLastScore; }

    // The saved games are the cloud folder's.
    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict,
                                          SavedGameConflictCallback onConflict,
                                          SavedGameOpenCallback onOpened) override {
        mSavedGames.OpenWithManualConflictResolution(name, source, prefetchDataOnConflict,
                                                     std::move(onConflict), std::move(onOpened));
    }
    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             SavedGameOpenCallback onOpened) override {
        mSavedGames.OpenWithAutomaticConflictResolution(name, source, strategy,
                                                        std::move(onOpened));
    }
    void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) override {
        mSavedGames.ReadBinaryData(game, std::move(onRead));
    }
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, SavedGameWriteCallback onWritten) override {
        mSavedGames.CommitUpdate(game, update, std::move(data), std::move(onWritten));
    }
    bool IsOpen(const SavedGameMetadata& game) const override { return mSavedGames.IsOpen(game); }
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const override {
        return mSavedGames.Peek(name);
    }

    // While the leaderboard screen is open it takes the back key (closing it) and the arrow
    // keys, so that neither reaches the game.
    void OnInput(Engine& engine) override { mScreen.OnInput(engine); }
    // Hands the finished commits to their callbacks, then runs what is due.
    void OnFrameBegin(Engine& engine) override;

private:
    bool SignInNow(std::string& reason);

    Settings mSettings;
    std::optional<bool> mSignInOverride;
    bool mInitialized = false;
    bool mAuthenticated = false;
    bool mSignInPending = false;
    bool mWaitForWrites = false;
    std::vector<Completion> mSignInWaiting;
    LeaderboardTexts mLeaderboardTexts;
    std::string mUserName;
    std::unique_ptr<LeaderboardStore> mStore;
    std::optional<std::int64_t> mLastScore;
    LeaderboardScreenSlot mScreen;
    // Last: its commits finish before anything else goes.
    CloudSavedGames mSavedGames;
};

}  // namespace vorlix
