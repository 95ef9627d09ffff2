#pragma once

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

    void OnAuthenticateSuccess();
    void OnSignOut();
    void OnSocialError(SocialErrorReason reason);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
};

}  // namespace vorlix
