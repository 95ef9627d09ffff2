/*
 * Links the view's controls to the sound, social, share and flow services. While active it listens
 * to the social and share services, so their answers come back as toggle changes or a toast. User
 * actions go straight to a service, and the sign-in toggle is corrected once the outcome is known.
 */
#include "ui/UIController.h"

#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "services/AnalyticsService.h"
#include "services/ShareService.h"
#include "services/SocialService.h"
#include "services/SoundController.h"

namespace vorlix {

void UIController::OnActivated() {
    // Through the toggle's change event this also sets the sound controller when the stored
    // choice differs from what the toggle shows.
    SocialService& social = SocialService::Instance();
    // Both toggles are set from the current state on each activation, because sign-in results that
    // arrived while this was inactive were not heard.
    if (UIView* view = Target()) {
        view->SetSoundToggle(PlayerPrefsService::Instance().soundEnabled());
        view->SetPlayGamesToggle(social.authenticated());
    }
    social.OnAuthenticateSuccess.Add(this, &UIController::OnAuthenticateSuccess);
    social.OnError.Add(this, &UIController::OnSocialError);
    ShareService::Instance().OnSavedOnly.Add(this, &UIController::OnSharedPictureSavedOnly);
}

// Mirrors the three subscriptions of OnActivated, so that activating again does not register a
// handler twice.
void UIController::OnDeactivated() {
    SocialService& social = SocialService::Instance();
    social.OnAuthenticateSuccess.Remove(this, &UIController::OnAuthenticateSuccess);
    social.OnError.Remove(this, &UIController::OnSocialError);
    ShareService::Instance().OnSavedOnly.Remove(this, &UIController::OnSharedPictureSavedOnly);
}

void UIController::OnSharedPictureSavedOnly(const std::filesystem::path& path) {
    if (Toast* toast = mToast.get()) {
        toast->Show(mSavedCaption + "\n" + path.string());
    }
}

void UIController::OnStart() {
    if (PlayerPrefsService::Instance().autoAuthenticate()) {
        SocialService::Instance().Authenticate();
    }
}

void UIController::Share() {
    AnalyticsService::Instance().ReportEvent("ui", "shareClick");
    ShareService::ShareScreenshot();
}

// Takes the toggle's state after the change, so the sound setting follows what the toggle shows
// rather than being flipped separately.
void UIController::Sound(Toggle& toggle) {
    SoundController::Instance().setSoundEnabled(toggle.On());
}

void UIController::Restart() {
    GameflowController::Instance().Restart();
}

void UIController::PlayGames() {
    SocialService& social = SocialService::Instance();
    if (social.authenticated()) {
        social.SignOutPlayGames();
        // Set here at once, since none of the handlers subscribed above reports a sign-out.
        if (UIView* view = Target()) {
            view->SetPlayGamesToggle(false);
        }
    } else {
        // The toggle follows when the service answers.
        social.Authenticate();
    }
}

void UIController::Leaderboards() {
    SocialService::Instance().ShowLeaderboardUI();
}

void UIController::OnAuthenticateSuccess() {
    if (UIView* view = Target()) {
        view->SetPlayGamesToggle(true);
    }
}

void UIController::OnSocialError(SocialErrorReason reason) {
    // Other errors do not mean that sign-in failed, so they leave the toggle as it is.
    if (reason != SocialErrorReason::authenticationFailed) {
        return;
    }
    if (UIView* view = Target()) {
        view->SetPlayGamesToggle(false);
    }
}

}  // namespace vorlix
