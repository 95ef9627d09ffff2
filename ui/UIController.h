#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/Mediator.h"
#include "platform/engine/Ref.h"
#include "services/SocialErrorReason.h"
#include "ui/Toast.h"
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
    // Tells the player where a picture no app could take was saved.
    void OnSharedPictureSavedOnly(const std::filesystem::path& path);

    // The toast for short messages, and the caption before a saved picture's path.
    void setToast(Toast* toast) { mToast = toast; }
    void setSavedCaption(std::string caption) { mSavedCaption = std::move(caption); }

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnStart() override;

private:
    Ref<Toast> mToast;
    std::string mSavedCaption = "Picture saved:";
};

}  // namespace vorlix
