/*
 * Runs the player's session with the online server and sends what the game reports: scores, win
 * proofs, saved games and analytics. A request goes through Send, which takes care of the token,
 * to Dispatch, which hands it to the worker; its answer is queued under mDoneMutex and its
 * callback runs in OnFrameBegin. Session and queue state therefore stays on the frame thread and
 * needs no lock. Initialize has to come before Authenticate, and a successful sign-in starts Pump,
 * which works through what is waiting and schedules its own retries.
 */
#include "platform/services/games/OnlineGameServices.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/games/OnlineAnswer.h"
#include "platform/services/games/OnlineLeaderboardFetch.h"

namespace vorlix {
namespace {

using nlohmann::json;
using OnlineAnswer::Body;
using OnlineAnswer::ErrorCode;
using OnlineAnswer::Integer;
using OnlineAnswer::Reason;

constexpr const char* ONLINE = "Online services: ";

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// Members are built in the order of their declaration, so mSettings is ready when the later ones
// read the data folder and link code from it. The `settings` parameter has been moved from by then
// and must not be used.
OnlineGameServices::OnlineGameServices(Settings settings, std::unique_ptr<OnlineTransport> transport)
    : mSettings(std::move(settings)),
      mFiles(mSettings.dataDir),
      mTransport(std::move(transport)),
      mLinkCode(mSettings.linkCode),
      mProofs(mFiles, *this),
      mSaves(OnlineFiles(mSettings.dataDir), *this),
      mAnalytics(mSettings.dataDir, *this) {}

OnlineGameServices::~OnlineGameServices() {
    // Requests give up at once; the file writes queued before them still finish.
    mCancel = true;
    // Answers that still come in are queued in mDone, but no frame follows to hand them out, so
    // their callbacks do not run on a half-destroyed object.
    mWorker.WaitIdle();
}

OnlineGameServices::Status OnlineGameServices::status() const {
    Status status;
    status.url = mSettings.url;
    // mAccount keeps its value after SignOut, so it is reported only while signed in.
    if (mAuthenticated) {
        status.account = mAccount;
    }
    status.rank = mRank;
    status.pendingProofs = mProofs.size();
    status.pendingSaves = mSaves.pendingCount();
    if (mAnalytics.allowed()) {
        status.pendingEvents = mAnalytics.pending();
    }
    return status;
}

void OnlineGameServices::Initialize(const Configuration& configuration) {
    mInitialized = true;
    mSaves.setTurnedOn(configuration.savedGames);
}

// --- Requests ---

void OnlineGameServices::Dispatch(OnlineRequest request, Done done, std::function<void()> first) {
    // The callback stays on this side under its id and only the id travels to the worker. mWaiting
    // has no lock and is used just here and in OnFrameBegin, so both have to run on the same
    // thread.
    const std::uint64_t id = mNextRequest++;
    mWaiting[id] = std::move(done);
    mWorker.Post([this, id, request = std::move(request), first = std::move(first)] {
        // Runs before the cancel check, so a write that must precede the request happens even
        // during shutdown.
        if (first) {
            first();
        }
        auto arrived = [this, id](OnlineResponse response) {
            const std::lock_guard<std::mutex> lock(mDoneMutex);
            mDone.emplace_back(id, std::move(response));
        };
        // A request that cannot be started still gets an answer, with only the error set, so its
        // callback is not left waiting in mWaiting.
        if (mCancel.load() || !mTransport) {
            OnlineResponse response;
            response.error = mTransport ? "shutting down" : "no transport";
            return arrived(std::move(response));
        }
        mTransport->Start(request, mCancel, std::move(arrived));
    });
}

void OnlineGameServices::RunOnWorker(std::function<void()> job) {
    mWorker.Post(std::move(job));
}

// Adds the session token to a request and deals with its expiry. Close to expiry it renews first;
// otherwise it sends at once and renews only after a 401. Either way `done` gets one final answer.
void OnlineGameServices::Send(OnlineRequest request, Done done, std::function<void()> first) {
    if (mAuthenticated && mExpiresAt - Now() < RENEW_BEFORE_SECONDS && !mRenewing) {
        // Run the write ahead at once: it must not wait for the renewal.
        if (first) {
            RunOnWorker(std::move(first));
        }
        // The outcome of the renewal is ignored: the request goes out with whatever token is held,
        // and `done` learns from its answer. This path uses Dispatch directly, so a 401 here is
        // not tried again.
        Renew([this, request = std::move(request), done = std::move(done)](bool) mutable {
            request.token = mToken;
            Dispatch(std::move(request), std::move(done));
        });
        return;
    }
    // While a renewal is already under way the request is sent with the present token; if that
    // brings a 401, the handler below joins the running renewal.
    request.token = mToken;
    // The original is moved to the worker, so a copy is kept for a second try. Its token is
    // emptied because only the renewed one will do.
    OnlineRequest again = request;
    again.token.clear();
    Dispatch(std::move(request),
             [this, again = std::move(again), done = std::move(done)](const OnlineResponse& got) mutable {
                 // After a sign-out in the meantime a 401 is passed on as it is, since renewing
                 // would fetch a token for a session the player has ended.
                 if (got.status != 401 || !mAuthenticated) {
                     return done(got);
                 }
                 // Expired or no longer valid: a new token, and one more try.
                 Renew([this, again = std::move(again), done = std::move(done), got](bool renewed) mutable {
                     if (!renewed) {
                         return done(got);
                     }
                     again.token = mToken;
                     // The second try goes through Dispatch, not Send, so a server that keeps
                     // answering 401 cannot cause an endless loop.
                     Dispatch(std::move(again), std::move(done));
                 });
             },
             std::move(first));
}

// Needs a 200 or 201 with a string token; otherwise nothing of the present session is changed. A
// missing refresh token empties the old one, which makes the next Renew use the device key.
bool OnlineGameServices::TakeSession(const OnlineResponse& response) {
    const json body = Body(response);
    if ((response.status != 200 && response.status != 201) || !body.is_object() ||
        !body.contains("token") || !body["token"].is_string()) {
        return false;
    }
    mToken = body["token"].get<std::string>();
    mRefreshToken = body.value("refreshToken", "");
    // Without an expiry time the token is taken to last 3600 + 60 seconds. As Send renews below
    // 3600, it is used for about a minute before the next renewal, instead of being renewed for
    // each request.
    mExpiresAt = Integer(body, "expiresAt").value_or(Now() + RENEW_BEFORE_SECONDS + 60);
    mAccount = Integer(body, "accountId").value_or(mAccount);
    if (body.contains("name") && body["name"].is_string()) {
        mName = body["name"].get<std::string>();
    }
    return true;
}

void OnlineGameServices::SignInWithKey(std::function<void(const OnlineResponse&)> done) {
    json body{{"deviceKey", mDeviceKey}};
    if (!mSettings.playerName.empty()) {
        body["name"] = mSettings.playerName;
    }
    if (!mLinkCode.empty()) {
        body["linkCode"] = mLinkCode;
    }
    // Sent by Dispatch with an empty token: the device key in the body identifies the caller, and
    // Send could start a renewal that ends up here again.
    Dispatch({"POST", "/v1/auth/device", body.dump(), ""}, std::move(done));
}

// Callers that arrive during a renewal are added to the list and share its result, so only one
// renewal is in progress at a time.
void OnlineGameServices::Renew(std::function<void(bool renewed)> done) {
    mRenewWaiting.push_back(std::move(done));
    if (mRenewing) {
        return;
    }
    mRenewing = true;
    auto finish = [this](bool renewed) {
        // The flag is lowered and the list emptied before the calls are made, because one of them
        // may call Renew again and must then start a fresh round.
        mRenewing = false;
        std::vector<std::function<void(bool)>> waiting = std::move(mRenewWaiting);
        mRenewWaiting.clear();
        for (auto& call : waiting) {
            call(renewed);
        }
    };
    auto byKey = [this, finish] {
        SignInWithKey([this, finish](const OnlineResponse& got) { finish(TakeSession(got)); });
    };
    if (mRefreshToken.empty()) {
        return byKey();
    }
    const json body{{"refreshToken", mRefreshToken}};
    Dispatch({"POST", "/v1/auth/refresh", body.dump(), ""},
             [this, finish, byKey](const OnlineResponse& got) {
                 if (TakeSession(got)) {
                     return finish(true);
                 }
                 if (got.status == 401) {
                     // The refresh token is spent or this device moved: the key still works.
                     mRefreshToken.clear();
                     return byKey();
                 }
                 // Other failures, such as an unreachable server, keep the refresh token for a
                 // later attempt.
                 finish(false);
             });
}

// --- Sign-in ---

void OnlineGameServices::Authenticate(Completion onDone) {
    // The answer is posted, not given inside this call, so a caller sees the same order of events
    // whether or not a request was needed.
    if (!mInitialized || mAuthenticated) {
        if (!mInitialized) {
            Log::Error(std::string(ONLINE) + "sign-in before the services are initialised");
        }
        Post([onDone = std::move(onDone), ok = mAuthenticated] {
            if (onDone) onDone(ok);
        });
        return;
    }
    // Calls made during a sign-in wait for that one and get its result.
    mSignInWaiting.push_back(std::move(onDone));
    if (mSignInPending) {
        return;
    }
    mSignInPending = true;
    // The waiting calls are answered first; then Pump sends what had gathered while signed out.
    auto finish = [this](bool success) {
        for (Completion& done : EndSignIn()) {
            if (done) done(success);
        }
        if (success) {
            Pump();
        }
    };
    if (mDeviceKey.empty()) {
        std::string error;
        // The key is kept in memory once read, so the file is not read again by later sign-ins.
        mDeviceKey = mFiles.DeviceKey(error);
        if (mDeviceKey.empty()) {
            Log::Error(std::string(ONLINE) + "sign-in failed: " + error);
            Post([finish] { finish(false); });
            return;
        }
    }
    // Remembered now because the answer needs to know whether this very request carried a code,
    // and mLinkCode may have changed by then.
    const bool linking = !mLinkCode.empty();
    SignInWithKey([this, finish, linking](const OnlineResponse& got) {
        // The code is given up only once the server has been reached; after a connection failure
        // the next sign-in sends it again.
        if (linking && got.reached()) {
            mLinkCode.clear();
            if (ErrorCode(got) == "link_code_invalid") {
                // The device keeps its own account; the player can ask for a new code.
                Log::Error(std::string(ONLINE) + "the link code is not valid (used, expired or "
                           "mistyped); signing in without it");
                // EndSignIn clears the pending flag, so the first of these calls starts a new
                // sign-in, now without a code, and the rest join it.
                for (Completion& done : EndSignIn()) {
                    Authenticate(std::move(done));
                }
                return;
            }
            if (Body(got).value("linked", false)) {
                Log::Info(std::string(ONLINE) + "this device joined the account that made the code");
            }
        }
        if (!TakeSession(got)) {
            Log::Warning(std::string(ONLINE) + "sign-in at " + mSettings.url + " failed: " +
                         Reason(got));
            return finish(false);
        }
        mAuthenticated = true;
        // The saved games are told the server and account before finish runs Pump, which may flush
        // them.
        mSaves.SignedIn(mSettings.url, mAccount, mName);
        Log::Info(std::string(ONLINE) + "signed in as " + mName + " (account " +
                  std::to_string(mAccount) + ")");
        finish(true);
    });
}

// Lowers the flag and takes the list in one step, so that a callback may call Authenticate again
// without being added to the list that is being worked through.
std::vector<GameServices::Completion> OnlineGameServices::EndSignIn() {
    mSignInPending = false;
    std::vector<Completion> waiting = std::move(mSignInWaiting);
    mSignInWaiting.clear();
    return waiting;
}

// The device key stays in memory, so signing in again needs no file access. Proofs and an unsent
// score also stay, and go out after the next sign-in.
void OnlineGameServices::SignOut() {
    if (!mAuthenticated) {
        return;
    }
    mAuthenticated = false;
    mToken.clear();
    mRefreshToken.clear();
    mSaves.SignedOut();
    CloseLeaderboardUI();
    Log::Info(std::string(ONLINE) + "signed out");
}

// --- Leaderboard and proofs ---

void OnlineGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     Completion onDone) {
    (void)leaderboardId;  // the server keeps one leaderboard
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: a score reported while signed out is not sent");
        Post([onDone = std::move(onDone)] {
            if (onDone) onDone(false);
        });
        return;
    }
    const json body{{"score", score}};
    Send({"POST", "/v1/leaderboard/score", body.dump(), ""},
         [this, score, onDone = std::move(onDone)](const OnlineResponse& got) {
             const bool stored = got.status == 200;
             if (stored) {
                 // The server's own figure is preferred over the reported one, which is used only
                 // when the answer holds no score.
                 mLastScore = Integer(Body(got), "score").value_or(score);
                 // A stored score also settles a waiting one that is equal or lower: storing 500
                 // clears a waiting 400, but a waiting 700 stays.
                 if (mUnsentScore && *mUnsentScore <= score) {
                     mUnsentScore.reset();
                 }
                 RefreshRank();
             } else {
                 Log::Warning("Leaderboard: the score " + std::to_string(score) +
                              " was not stored: " + Reason(got));
                 if (got.unavailable()) {
                     // Sent again once the server answers.
                     mUnsentScore = std::max(score, mUnsentScore.value_or(score));
                     PumpLater(true);
                 }
             }
             if (onDone) onDone(stored);
         });
}

// The proof is recorded before Pump is called, so a win while signed out is not lost; Pump then
// returns at once.
void OnlineGameServices::ReportWin(std::int32_t levelID, std::vector<std::string> moves) {
    mProofs.Add(levelID, std::move(moves));
    Pump();
}

// With a pump already scheduled this does nothing, so several failures in a row do not lengthen
// the wait more than once. Otherwise the waits grow as 2, 4, 8, 16 and then 30 seconds.
void OnlineGameServices::PumpLater(bool failed) {
    if (mPumpScheduled) {
        return;
    }
    const double seconds = failed ? mRetrySeconds : 0.0;
    if (failed) {
        mRetrySeconds = std::min(mRetrySeconds * 2.0, RETRY_LAST_SECONDS);
    }
    PumpIn(seconds);
}

void OnlineGameServices::PumpIn(double seconds) {
    mPumpScheduled = true;
    Post(
        [this] {
            // Lowered before Pump runs, so that a failure in this pump can schedule the next.
            mPumpScheduled = false;
            Pump();
        },
        seconds);
}

// Sends one thing at a time in a fixed order: proofs, then the unsent score, then saved games,
// then analytics. mPumping blocks a second run until the answer is in, and each success calls Pump
// again from the top, so a new proof goes ahead of older saved games.
void OnlineGameServices::Pump() {
    if (!mAuthenticated || mPumping) {
        return;
    }
    if (!mProofs.empty()) {
        mPumping = true;
        return mProofs.SendFirst([this](const OnlineProofs::Answer& answer) {
            mPumping = false;
            switch (answer.outcome) {
                case OnlineProofs::Outcome::Proven:
                    if (answer.score) {
                        mLastScore = answer.score;
                    }
                    mRetrySeconds = RETRY_FIRST_SECONDS;
                    return Pump();
                case OnlineProofs::Outcome::Dropped:
                    return Pump();
                case OnlineProofs::Outcome::TooSoon:
                    // The server's waiting time is used, but at least one second, and the growing
                    // retry wait is left alone because the server did answer.
                    return PumpIn(std::max(1.0, answer.retryAfter));
                case OnlineProofs::Outcome::Waiting:
                    return PumpLater(true);
            }
        });
    }
    if (mUnsentScore) {
        const std::int64_t score = *mUnsentScore;
        // Taken out before the attempt, so that afterwards a value in mUnsentScore means
        // ReportScore put it back and has scheduled a retry; only without one does the pump go on.
        mUnsentScore.reset();
        mPumping = true;
        return ReportScore(score, std::string(), [this](bool) {
            mPumping = false;
            if (!mUnsentScore) {
                Pump();
            }
        });
    }
    mPumping = true;
    mSaves.FlushPending([this](bool sent) {
        if (sent) {
            mPumping = false;
            mRetrySeconds = RETRY_FIRST_SECONDS;
            return Pump();
        }
        // Reached when no saved game was sent, whether none was waiting or the attempt failed, so
        // analytics is still tried.
        mAnalytics.Upload([this](bool uploaded) {
            mPumping = false;
            if (uploaded) {
                mRetrySeconds = RETRY_FIRST_SECONDS;
                return Pump();
            }
            // Something left at this point means the attempts brought no progress, so the next one
            // waits. With nothing left, no further pump is scheduled.
            if (mSaves.pendingCount() > 0 || (mAnalytics.allowed() && mAnalytics.pending() > 0)) {
                PumpLater(true);
            }
            RefreshRank();
        });
    });
}

void OnlineGameServices::RefreshRank() {
    if (!mAuthenticated) {
        return;
    }
    // When the request fails, the last known rank and score are kept.
    Send({"GET", "/v1/leaderboard/around", "", ""}, [this](const OnlineResponse& got) {
        const json body = Body(got);
        if (got.status == 200 && body.is_object() && body.contains("me") && body["me"].is_object()) {
            mRank = Integer(body["me"], "rank");
            if (auto score = Integer(body["me"], "score")) {
                mLastScore = score;
            }
        }
    });
}

void OnlineGameServices::ShowLeaderboardUI(const std::string& leaderboardId) {
    (void)leaderboardId;  // the server keeps one leaderboard
    if (!mAuthenticated) {
        Log::Warning("Leaderboard: the screen is not shown while signed out");
        return;
    }
    if (leaderboardOpen() || mScreenPending) {
        return;
    }
    // Set until the content arrives, so a second call in between does not fetch it twice.
    mScreenPending = true;
    OnlineLeaderboardFetch::Run(*this, mAccount, mName, mLastScore,
                                [this](OnlineLeaderboardFetch::Result result) {
                                    if (result.rank) {
                                        mRank = result.rank;
                                    }
                                    OpenScreen(result.content);
                                });
}

void OnlineGameServices::OpenScreen(LeaderboardScreen::Content content) {
    // Cleared before the checks below, otherwise a screen that is not opened would block later
    // calls.
    mScreenPending = false;
    content.texts = mLeaderboardTexts;
    Engine* engine = this->engine();
    // Checked again because the player may have signed out while the content was being fetched.
    if (engine == nullptr || !mAuthenticated || leaderboardOpen()) {
        return;
    }
    mScreen.Open(*engine, content);
}

// --- Saved games ---

void OnlineGameServices::CommitUpdate(const SavedGameMetadata& game,
                                      const SavedGameMetadataUpdate& update,
                                      std::vector<std::uint8_t> data,
                                      SavedGameWriteCallback onWritten) {
    (void)update;  // empty: the server keeps no description, cover or played time
    mSaves.CommitUpdate(game, std::move(data),
                        [this, onWritten = std::move(onWritten)](SavedGameRequestStatus status,
                                                                 SavedGameMetadata written) {
                            if (status == SavedGameRequestStatus::ConflictPending) {
                                // The commit is still waiting, so a pump is scheduled after the
                                // retry wait, and its FlushPending call takes up the saved games.
                                PumpLater(true);
                            }
                            if (onWritten) onWritten(status, std::move(written));
                        });
}

// --- Frames ---

void OnlineGameServices::OnFrameBegin(Engine& engine) {
    if (mWaitForRequests) {
        mWorker.WaitIdle();
    }
    std::vector<std::pair<std::uint64_t, OnlineResponse>> done;
    {
        const std::lock_guard<std::mutex> lock(mDoneMutex);
        // The finished answers are swapped out so that callbacks run without the lock, which the
        // worker needs to deliver more. Answers to requests made by these callbacks are left for a
        // later frame.
        done.swap(mDone);
    }
    for (auto& [id, response] : done) {
        const auto waiting = mWaiting.find(id);
        if (waiting == mWaiting.end()) {
            continue;
        }
        // Moved out and erased before the call, since the callback may dispatch further requests
        // and so change mWaiting.
        Done call = std::move(waiting->second);
        mWaiting.erase(waiting);
        if (call) {
            call(response);
        }
    }
    GameServices::OnFrameBegin(engine);
}

}  // namespace vorlix
