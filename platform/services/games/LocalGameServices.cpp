/*
 * Signs the account's user in, stores reported scores and fills the leaderboard screen. A
 * successful sign-in opens the store and sets mAuthenticated, which later calls test before they
 * use mStore or mUserName. Callers get their answers through Post, and store results come back
 * only while OnFrameBegin keeps running.
 */
#include "platform/services/games/LocalGameServices.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"

namespace vorlix {
namespace {

constexpr const char* SIGN_IN = "Game services sign-in: ";
constexpr const char* INSTALL_ID_KEY = "installId";

// The account's user name: what the player is called on the leaderboard.
std::string ProfileName() {
    // The entry belongs to the C library, so the name is copied into the returned string. If
    // neither the entry nor USER gives a name, the empty result makes SignInNow fail.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name &&
                                                       *entry->pw_name != '\0') {
        return entry->pw_name;
    }
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        return user;
    }
    return {};
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the array is offered and the array starts zeroed, so a name cut short
    // still ends in a zero byte.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

std::string RandomId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string id;
    for (int i = 0; i < 12; ++i) {
        id += "0123456789abcdef"[digit(device)];
    }
    return id;
}

}  // namespace

LocalGameServices::LocalGameServices(Settings settings)
    : mSettings(std::move(settings)),
      mSavedGames(mSettings.cloudDir, mSettings.dataDir,
                  [this](std::function<void()> call) { Post(std::move(call)); }) {}

LocalGameServices::~LocalGameServices() = default;

void LocalGameServices::Initialize(const Configuration& configuration) {
    mInitialized = true;
    mSavedGames.setTurnedOn(configuration.savedGames);
    mSavedGames.setPayloadBytes(configuration.savedGameBytes);
}

void LocalGameServices::Authenticate(Completion onDone) {
    if (!mInitialized) {
        Log::Error(std::string(SIGN_IN) + "the services are not initialised");
        Post([onDone = std::move(onDone)] {
            if (onDone) onDone(false);
        });
        return;
    }
    if (mAuthenticated) {
        Post([onDone = std::move(onDone)] {
            if (onDone) onDone(true);
        });
        return;
    }
    // Presses during a pending sign-in share its answer.
    mSignInWaiting.push_back(std::move(onDone));
    // Only the first call posts a sign-in: three calls during one wait give one SignInNow and
    // three answers.
    if (mSignInPending) {
        return;
    }
    mSignInPending = true;
    Post(
        [this] {
            std::string reason;
            const bool success = SignInNow(reason);
            if (!success) {
                Log::Warning(std::string(SIGN_IN) + "failed: " + reason);
            }
            mSignInPending = false;
            // The list is moved out and the pending flag cleared before the callbacks run. A
            // callback that calls Authenticate again after a failure then starts a new sign-in,
            // instead of growing the vector being walked.
            std::vector<Completion> waiting = std::move(mSignInWaiting);
            mSignInWaiting.clear();
            for (Completion& done : waiting) {
                if (done) done(success);
            }
        },
        mSettings.signInDelaySeconds);
}

bool LocalGameServices::SignInNow(std::string& reason) {
    const bool refused = mSignInOverride ? !*mSignInOverride : mSettings.signInFails;
    if (refused) {
        reason = "refused by the configuration (\"signIn\": \"fail\")";
        return false;
    }
    const std::string name = ProfileName();
    if (name.empty()) {
        reason = "the user's profile cannot be read";
        return false;
    }
    // The store outlives a sign-out and is reused; one that failed to open is replaced, so another
    // sign-in tries the file again.
    if (!mStore || !mStore->isOpen()) {
        mStore = std::make_unique<LeaderboardStore>(mSettings.dataDir);
    }
    if (!mStore->isOpen()) {
        reason = "the store " + mStore->filePath().string() + " cannot be opened";
        return false;
    }
    std::string installId = mStore->Setting(INSTALL_ID_KEY);
    if (installId.empty()) {
        installId = RandomId();
        mStore->SetSetting(INSTALL_ID_KEY, installId);
    }
    mSavedGames.SignedIn(name + "@" + HostName() + "/" + installId);
    mUserName = name;
    mAuthenticated = true;
    Log::Info(std::string(SIGN_IN) + "signed in as " + name);
    return true;
}

void LocalGameServices::SignOut() {
    if (!mAuthenticated) {
        return;
    }
    // mStore stays open and OnFrameBegin goes on collecting, so reports queued before the sign-out
    // can still be answered.
    mAuthenticated = false;
    mSavedGames.SignedOut();
    CloseLeaderboardUI();
    Log::Info(std::string(SIGN_IN) + "signed out");
}

void LocalGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    Completion onDone) {
    bool stored = false;
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: a score reported while signed out is not stored");
    } else if (leaderboardId.empty()) {
        Log::Error("Leaderboard: no leaderboard id is configured; the score is not stored");
    } else {
        // Answered once the writer thread has stored it.
        mStore->Add({leaderboardId, mUserName, score, static_cast<std::int64_t>(std::time(nullptr))},
                    [this, score, onDone = std::move(onDone)](bool success) {
                        // Runs from Collect. mLastScore is set before the answer is posted, so
                        // lastReportedScore() already counts this report when onDone runs; it
                        // holds the latest stored score, not the best.
                        if (success) {
                            mLastScore = score;
                        }
                        Post([onDone, success] {
                            if (onDone) onDone(success);
                        });
                    });
        return;
    }
    Post([onDone = std::move(onDone), stored] {
        if (onDone) onDone(stored);
    });
}

void LocalGameServices::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: the screen is not shown while signed out");
        return;
    }
    if (leaderboardOpen()) {
        return;
    }
    Engine* engine = this->engine();
    if (engine == nullptr) {
        return;
    }
    LeaderboardScreen::Content content;
    content.texts = mLeaderboardTexts;
    content.player = mUserName;
    // mStore is set here because mAuthenticated is raised only after the store has opened. Both
    // queries run once, now, so a report still waiting for the writer thread is not in the
    // content.
    content.best = mStore->Best(leaderboardId, mUserName);
    content.history = mStore->History(leaderboardId, mUserName);
    mScreen.Open(*engine, content);
}

void LocalGameServices::OnFrameBegin(Engine& engine) {
    mSavedGames.OnFrameBegin();
    if (mStore) {
        // Waiting first lets Collect find the queued inserts finished. Collect in turn comes
        // before the base class call, which runs what is due, so answers posted by the store's
        // callbacks can go out in the same frame.
        if (mWaitForWrites) {
            mStore->WaitIdle();
        }
        mStore->Collect();
    }
    GameServices::OnFrameBegin(engine);
}

}  // namespace vorlix
