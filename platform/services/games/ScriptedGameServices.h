#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/GameServices.h"

namespace vorlix {

// Game services in memory for tests: every answer is set by the test (sign-in, score
// reports, the status of opens, reads and writes), another writer's commits and conflicting
// versions can be injected, and what the game asked for is recorded. Callbacks arrive in a
// later frame, as from the real services.
class ScriptedGameServices : public GameServices {
public:
    struct Report {
        std::int64_t score;
        std::string leaderboardId;
    };
    struct Open {
        std::string name;
        DataSource source;
        ConflictResolutionStrategy strategy;
        bool prefetchDataOnConflict;
    };

    // --- What the test sets ---
    void setSignInSucceeds(bool succeeds) { mSignInSucceeds = succeeds; }
    void setSignInDelay(double seconds) { mSignInDelay = seconds; }
    void setReportSucceeds(bool succeeds) { mReportSucceeds = succeeds; }
    // Statuses the next opens, reads and writes answer with instead of doing their work;
    // none: they work.
    void setOpenStatus(std::optional<SavedGameRequestStatus> status) { mOpenStatus = status; }
    void setReadStatus(std::optional<SavedGameRequestStatus> status) { mReadStatus = status; }
    void setWriteStatus(std::optional<SavedGameRequestStatus> status) { mWriteStatus = status; }
    // Another machine commits `data`: every handle open now stops being open.
    void CommitElsewhere(const std::string& name, SavedGameData data);
    // The next open of `name` finds this version beside the stored one (the unmerged side).
    void AddConflict(const std::string& name, SavedGameData data);

    // --- What the game did ---
    const std::vector<Report>& reports() const { return mReports; }
    const std::vector<Open>& opens() const { return mOpens; }
    const std::vector<SavedGameData>& commits() const { return mCommits; }
    int signInRequests() const { return mSignInRequests; }
    // The stored data (none before the first commit) and its version.
    std::optional<SavedGameData> stored(const std::string& name) const;
    std::int64_t version(const std::string& name) const;

    void Initialize(const Configuration& configuration) override;
    bool initialized() const override { return mInitialized; }
    const Configuration& configuration() const { return mConfiguration; }

    bool authenticated() const override { return mAuthenticated; }
    std::string userName() const override { return mAuthenticated ? "player" : ""; }
    void Authenticate(Completion onDone) override;
    void SignOut() override;

    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     Completion onDone) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    bool leaderboardOpen() const override { return mLeaderboardOpen; }
    void CloseLeaderboardUI() override { mLeaderboardOpen = false; }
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
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const override {
        return stored(name);
    }

private:
    struct Stored {
        std::int64_t version = 0;
        std::optional<SavedGameData> data;
        std::vector<SavedGameData> conflicts;
    };

    void Opened(const std::string& name, SavedGameOpenCallback onOpened);

    Configuration mConfiguration;
    bool mInitialized = false;
    bool mAuthenticated = false;
    bool mSignInSucceeds = true;
    double mSignInDelay = 0.0;
    bool mReportSucceeds = true;
    bool mLeaderboardOpen = false;
    int mSignInRequests = 0;
    std::optional<std::int64_t> mLastScore;
    std::optional<SavedGameRequestStatus> mOpenStatus;
    std::optional<SavedGameRequestStatus> mReadStatus;
    std::optional<SavedGameRequestStatus> mWriteStatus;
    std::vector<Report> mReports;
    std::vector<Open> mOpens;
    std::vector<SavedGameData> mCommits;
    std::map<std::string, Stored> mStored;
    // Handle → the version it opened.
    std::map<std::uint64_t, std::int64_t> mHandles;
    std::uint64_t mNextHandle = 1;
};

}  // namespace vorlix
