#pragma once

#include <string>

#include "platform/engine/SingletonBehaviour.h"
#include "services/SocialErrorReason.h"

namespace vorlix {

// Turns the sign-in service's events into the stored automatic sign-in choice, and a failed
// sign-in into an alert.
class SocialMediator : public SingletonBehaviour<SocialMediator> {
public:
    static constexpr const char* ALERT_TITLE = "Oops...";
    static constexpr const char* ALERT_MESSAGE =
        "There is a problem with authentication :(. Check internet connection and try again "
        "later.";
    static constexpr const char* ALERT_BUTTON = "Ok";

    // The alert's texts in the player's language; the constants above by default.
    struct AlertTexts {
        std::string title = ALERT_TITLE, message = ALERT_MESSAGE, button = ALERT_BUTTON;
    };
    void setAlertTexts(AlertTexts texts) { mAlertTexts = std::move(texts); }

    void OnAuthenticateSuccess();
    void OnSignOut();
    void OnSocialError(SocialErrorReason reason);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    AlertTexts mAlertTexts;
};

}  // namespace vorlix
