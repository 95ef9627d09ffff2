#pragma once

#include "platform/engine/Mediator.h"
#include "services/SocialErrorReason.h"
#include "ui/Toggle.h"
#include "ui/UIView.h"

namespace vorlix {

// The handlers of the HUD's own controls, bound to them by the scene; the sound toggle kept
// in step with the player's stored choice and the sign-in toggle with the sign-in service,
// which it asks to sign in at start when the player chose so.
class UIController : public Mediator<UIView> {
public:
    // Bound to the share button's click.
    void Share();
    // Bound to the sound toggle's change.
    void Sound(Toggle& toggle);
    // Bound to the restart button's click.
    void Restart();
    // Bound to the sign-in toggle's click: signs out when signed in, else signs in.
    void PlayGames();
    // Bound to the leaderboard button's click.
    void Leaderboards();
    void OnAuthenticateSuccess();
    void OnSocialError(SocialErrorReason reason);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnStart() override;
};

}  // namespace vorlix
