#pragma once

#include <cstdint>

#include "core/GameplayModel.h"
#include "flow/PlayerPrefsService.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "services/SaveGameService.h"
#include "services/SocialService.h"

namespace vorlix {

// Advances the stored progress when a level is won, then reports the leaderboard score and
// writes the cloud copy; after a sign-in it reports the score again, and it merges a cloud
// copy that was read: the higher level wins on both sides.
class SaveGameMediator : public SingletonBehaviour<SaveGameMediator> {
public:
    void OnWin(GameplayModel& model);
    void OnAuthenticateSuccess();
    void OnSaveLoaded(std::int32_t levelID);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    PlayerPrefsService& prefs();

    Ref<PlayerPrefsService> mPlayerPrefsService;
    Ref<SocialService> mSocialService;
    Ref<SaveGameService> mSaveGameService;
};

}  // namespace vorlix
