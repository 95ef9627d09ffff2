/*
 * Passes the game's requests on to the platform's game services after checking that they exist and
 * that the sign-in state fits, and turns their answers into events. Asking for the leaderboard
 * while signed out sets a flag and starts a sign-in; the answer opens the screen or drops the
 * wish. The callbacks hold a Ref and do nothing once the service is gone.
 */
#include "services/SocialService.h"

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "services/AndroidCloudSaveAdapter.h"

namespace vorlix {
namespace {

const char* Bool(bool value) {
    return value ? "True" : "False";
}

}  // namespace

void SocialService::OnCreated() {
    if (const auto* config = engine().GetSystem<ServiceConfig>()) {
        mLeaderboardId = config->leaderboardId;
    }
    GameServices* platform = services();
    if (platform == nullptr) {
        Log::Warning("SocialService: this platform has no game services; nobody signs in");
        return;
    }
    // No sign-in here: the HUD starts it when the player wants it.
    GameServices::Configuration configuration;
    configuration.savedGames = true;
    // The size comes from the adapter that handles the payload, so both use the same number.
    configuration.savedGameBytes = AndroidCloudSaveAdapter::PAYLOAD_BYTES;
    platform->Initialize(configuration);
}

GameServices* SocialService::services() const {
    return engine().GetSystem<GameServices>();
}

bool SocialService::authenticated() const {
    const GameServices* platform = services();
    return platform != nullptr && platform->authenticated();
}

void SocialService::Authenticate() {
    Log::Info(std::string("SocialService.Authenticate(), authenticated: ") + Bool(authenticated()));
    GameServices* platform = services();
    // When the player is already signed in, OnAuthenticate is not reached and subscribers hear
    // nothing.
    if (platform == nullptr || authenticated()) {
        return;
    }
    Ref<SocialService> self(this);
    platform->Authenticate([self](bool success) {
        if (SocialService* service = self.get()) {
            service->OnAuthenticate(success);
        }
    });
}

void SocialService::OnAuthenticate(bool success) {
    Log::Info(std::string("SocialService.OnAuthenticate(") + Bool(success) +
              "), authenticated: " + Bool(authenticated()));
    if (success) {
        // Subscribers run before a waiting leaderboard is opened.
        OnAuthenticateSuccess.Raise();
        if (mLeaderboardAfterAuth) {
            ShowLeaderboardUI();
        }
    } else {
        OnError.Raise(SocialErrorReason::authenticationFailed);
    }
    // Cleared after a failure too, so a later sign-in for another reason does not open a
    // leaderboard asked for earlier.
    mLeaderboardAfterAuth = false;
}

void SocialService::ShowLeaderboardUI() {
    const bool signedIn = authenticated();
    Log::Info(std::string("SocialService.ShowLeaderboardUI(), authenticated: ") + Bool(signedIn));
    if (signedIn) {
        // No null test is needed here: authenticated() is true only when services() is not null.
        services()->ShowLeaderboardUI(mLeaderboardId);
        return;
    }
    // Set before the call, so the wish is already there if the answer comes within it.
    mLeaderboardAfterAuth = true;
    Authenticate();
}

void SocialService::SignOutPlayGames() {
    Log::Info("SocialService.SignOutPlayGames()");
    GameServices* platform = services();
    // With nobody signed in no event is raised, so the stored automatic sign-in choice stays as it
    // is.
    if (platform == nullptr || !platform->initialized() || !platform->authenticated()) {
        return;
    }
    platform->SignOut();
    OnSignOut.Raise();
}

void SocialService::ReportScore(std::int64_t score) {
    const bool signedIn = authenticated();
    Log::Info(std::string("SocialService.ReportScore(), authenticated: ") + Bool(signedIn));
    if (!signedIn) {
        return;
    }
    Ref<SocialService> self(this);
    services()->ReportScore(score, mLeaderboardId, [self](bool success) {
        if (SocialService* service = self.get()) {
            service->OnReportScore(success);
        }
    });
}

void SocialService::OnReportScore(bool success) {
    Log::Info(std::string("SocialService.OnReportScore(") + Bool(success) +
              "), authenticated: " + Bool(authenticated()));
    if (success) {
        OnReportScoreSuccess.Raise();
    } else {
        OnError.Raise(SocialErrorReason::reportScoreFailed);
    }
}

void SocialService::DispatchOnError(SocialErrorReason reason) {
    if (OnError.HasSubscribers()) {
        OnError.Raise(reason);
    }
}

}  // namespace vorlix
