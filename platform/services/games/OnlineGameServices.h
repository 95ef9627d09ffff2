#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/WorkerThread.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/games/LeaderboardScreenSlot.h"
#include "platform/services/games/OnlineAnalytics.h"
#include "platform/services/games/OnlineFiles.h"
#include "platform/services/games/OnlineProofs.h"
#include "platform/services/games/OnlineRequests.h"
#include "platform/services/games/OnlineSavedGames.h"
#include "platform/services/games/OnlineTransport.h"
#include "platform/services/games/WinProofs.h"

namespace vorlix {

// The game services of the online server (`servicesUrl`): the player signs in with this
// device's key (made on first use in the data folder) and gets a session token, refreshed
// before it runs out; the leaderboard holds proven scores, so every win goes up as a proof
// (its level and moves) beside the score report; the saved games live on the server
// (OnlineSavedGames). Requests run one after another on a worker thread; every answer
// arrives at the start of a later frame. Proofs wait in `online/proofs.json` until the
// server has them, and what could not be sent is tried again, later and less often, while
// signed in.
class OnlineGameServices : public GameServices, public WinProofs, private OnlineRequests {
public:
    // Seconds between tries while the server cannot be reached: from the first to the last.
    static constexpr double RETRY_FIRST_SECONDS = 2.0;
    static constexpr double RETRY_LAST_SECONDS = 30.0;
    // A token with less than this left is renewed before it is used.
    static constexpr std::int64_t RENEW_BEFORE_SECONDS = 3600;

    struct Settings {
        std::string url;
        std::filesystem::path dataDir;
        // The name an account is made with; empty: the server's default.
        std::string playerName;
        // A "Link a device" code: the first sign-in joins the account that made it.
        std::string linkCode;
    };

    // What the headless state line shows.
    struct Status {
        std::string url;
        std::optional<std::int64_t> account;
        std::optional<std::int64_t> rank;
        std::size_t pendingProofs = 0;
        std::size_t pendingSaves = 0;
        // Analytics lines not yet acknowledged; none while the player has not agreed.
        std::optional<std::size_t> pendingEvents;
    };

    OnlineGameServices(Settings settings, std::unique_ptr<OnlineTransport> transport);
    ~OnlineGameServices() override;

    // Makes every frame begin by waiting for the requests on their way, so that an answer
    // always arrives in the frame after its request (headless sessions, tests).
    void setWaitForRequests(bool wait) { mWaitForRequests = wait; }
    // Whether the player agreed to analytics: without it (or with none given) nothing of
    // `analytics/` is sent.
    void setAnalyticsConsent(std::function<bool()> consent) {
        mAnalytics.setConsent(std::move(consent));
    }
    Status status() const;
    const Settings& settings() const { return mSettings; }

    void Initialize(const Configuration& configuration) override;
    bool initialized() const override { return mInitialized; }

    bool authenticated() const override { return mAuthenticated; }
    std::string userName() const override { return mAuthenticated ? mName : std::string(); }
    void Authenticate(Completion onDone) override;
    void SignOut() override;

    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     Completion onDone) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    bool leaderboardOpen() const override { return mScreen.open(); }
    void CloseLeaderboardUI() override { mScreen.Close(); }
    void SetLeaderboardTexts(const LeaderboardTexts& texts) override { mLeaderboardTexts = texts; }
    std::optional<std::int64_t> lastReportedScore() const override { return mLastScore; }

    // Kept at once (signed in or not) and sent as soon as the server can take it.
    void ReportWin(std::int32_t levelID, std::vector<std::string> moves) override;

    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict,
                                          SavedGameConflictCallback onConflict,
                                          SavedGameOpenCallback onOpened) override {
        mSaves.OpenWithManualConflictResolution(name, source, prefetchDataOnConflict,
                                                std::move(onConflict), std::move(onOpened));
    }
    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             SavedGameOpenCallback onOpened) override {
        mSaves.OpenWithAutomaticConflictResolution(name, source, strategy, std::move(onOpened));
    }
    void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) override {
        mSaves.ReadBinaryData(game, std::move(onRead));
    }
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, SavedGameWriteCallback onWritten) override;
    bool IsOpen(const SavedGameMetadata& game) const override { return mSaves.IsOpen(game); }
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const override {
        return mSaves.Peek(name);
    }

    // While the leaderboard screen is open it takes the keys; the back key closes it.
    void OnInput(Engine& engine) override { mScreen.OnInput(engine); }
    // Hands the finished requests to their answers, then runs what is due.
    void OnFrameBegin(Engine& engine) override;

private:
    // OnlineRequests
    void Send(OnlineRequest request, Done done, std::function<void()> first = nullptr) override;
    void RunOnWorker(std::function<void()> job) override;
    void Later(std::function<void()> call) override { Post(std::move(call)); }

    // Sends as it stands, with no renewal.
    void Dispatch(OnlineRequest request, Done done, std::function<void()> first = nullptr);
    // A new token: by the refresh token, else by the device key. `done(true)` once renewed.
    void Renew(std::function<void(bool renewed)> done);
    void SignInWithKey(std::function<void(const OnlineResponse&)> done);
    // The sign-in under way ends: the calls that waited for it.
    std::vector<Completion> EndSignIn();
    // Takes the tokens of a sign-in or refresh answer; false when it holds none.
    bool TakeSession(const OnlineResponse& response);
    // Sends what waits (proofs, an unsent score, saved games), one request at a time.
    void Pump();
    void PumpLater(bool failed);
    // Pumps once `seconds` have passed; the pump's retry wait stays as it is.
    void PumpIn(double seconds);
    void RefreshRank();
    void OpenScreen(LeaderboardScreen::Content content);

    Settings mSettings;
    OnlineFiles mFiles;
    std::unique_ptr<OnlineTransport> mTransport;
    bool mInitialized = false;
    bool mWaitForRequests = false;

    bool mAuthenticated = false;
    bool mSignInPending = false;
    std::vector<Completion> mSignInWaiting;
    std::string mDeviceKey;
    // Used by the first sign-in that reaches the server, then gone.
    std::string mLinkCode;
    std::string mToken;
    std::string mRefreshToken;
    std::int64_t mExpiresAt = 0;
    std::int64_t mAccount = 0;
    std::string mName;
    bool mRenewing = false;
    std::vector<std::function<void(bool)>> mRenewWaiting;

    std::optional<std::int64_t> mLastScore;
    std::optional<std::int64_t> mUnsentScore;
    std::optional<std::int64_t> mRank;
    OnlineProofs mProofs;
    bool mPumping = false;
    bool mPumpScheduled = false;
    double mRetrySeconds = RETRY_FIRST_SECONDS;
    LeaderboardScreenSlot mScreen;
    bool mScreenPending = false;
    LeaderboardTexts mLeaderboardTexts;

    std::uint64_t mNextRequest = 1;
    std::map<std::uint64_t, Done> mWaiting;
    std::mutex mDoneMutex;
    std::vector<std::pair<std::uint64_t, OnlineResponse>> mDone;
    std::atomic<bool> mCancel{false};

    OnlineSavedGames mSaves;
    OnlineAnalytics mAnalytics;
    // Last: joined before anything its jobs use goes.
    WorkerThread mWorker;
};

}  // namespace vorlix
