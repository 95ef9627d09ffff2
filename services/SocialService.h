#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Event.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Transient.h"
#include "services/SocialErrorReason.h"

namespace vorlix {

class GameServices;

// The game's door to the platform's game services: signs the player in and out, reports the
// leaderboard score, opens the leaderboard screen and tells the rest of the game how it went.
// Every call and completion is logged with its fixed text.
class SocialService : public SingletonBehaviour<SocialService> {
public:
    // Whether the platform's local player is signed in, asked of the platform each time.
    bool authenticated() const;

    void Authenticate();
    void OnAuthenticate(bool success);
    // Opens the leaderboard screen; signed out, signs in first and opens it on success.
    void ShowLeaderboardUI();
    void SignOutPlayGames();
    // The number of levels completed; skipped (logged) while signed out.
    void ReportScore(std::int64_t score);
    void OnReportScore(bool success);
    void DispatchOnError(SocialErrorReason reason);

    Transient<Event<>> OnAuthenticateSuccess;
    Transient<Event<>> OnSignOut;
    // Nobody in the game subscribes; kept for completeness of the service.
    Transient<Event<>> OnReportScoreSuccess;
    Transient<Event<SocialErrorReason>> OnError;

protected:
    void OnCreated() override;

private:
    // The platform's services; none on a platform without them (then nothing is signed in).
    GameServices* services() const;

    bool mLeaderboardAfterAuth = false;
    std::string mLeaderboardId;
};

}  // namespace vorlix
