/*
 * Listens to the sign-in service while active. A success stores automatic sign-in as on, a
 * sign-out stores it as off, and a failed sign-in shows an alert with one button but leaves the
 * stored choice as it was.
 */
#include "services/SocialMediator.h"

#include <vector>

#include "flow/PlayerPrefsService.h"
#include "platform/device/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "services/SocialService.h"

namespace vorlix {

void SocialMediator::OnActivated() {
    SocialService& social = SocialService::Instance();
    social.OnAuthenticateSuccess.Add(this, &SocialMediator::OnAuthenticateSuccess);
    social.OnSignOut.Add(this, &SocialMediator::OnSignOut);
    social.OnError.Add(this, &SocialMediator::OnSocialError);
}

// Takes back the same three pairs of object and method that OnActivated added; the two lists have
// to stay matched.
void SocialMediator::OnDeactivated() {
    SocialService& social = SocialService::Instance();
    social.OnAuthenticateSuccess.Remove(this, &SocialMediator::OnAuthenticateSuccess);
    social.OnSignOut.Remove(this, &SocialMediator::OnSignOut);
    social.OnError.Remove(this, &SocialMediator::OnSocialError);
}

void SocialMediator::OnAuthenticateSuccess() {
    PlayerPrefsService::Instance().setAutoAuthenticate(true);
}

void SocialMediator::OnSignOut() {
    PlayerPrefsService::Instance().setAutoAuthenticate(false);
}

void SocialMediator::OnSocialError(SocialErrorReason reason) {
    // A failed score report comes through the same event and gets no alert.
    if (reason != SocialErrorReason::authenticationFailed) {
        return;
    }
    Dialogs* dialogs = engine().GetSystem<Dialogs>();
    if (dialogs == nullptr) {
        Log::Error("SocialMediator: no dialogs on this platform; the sign-in alert is not shown");
        return;
    }
    std::vector<DialogButton> buttons;
    buttons.push_back({mAlertTexts.button, nullptr});
    dialogs->Show(mAlertTexts.title, mAlertTexts.message, std::move(buttons));
}

}  // namespace vorlix
