/*
 * Keeps local progress, the reported score and the cloud save in step. A win updates the
 * preferences first and then sends the result to SocialService and SaveGameService; a successful
 * sign-in reports the score again, and a loaded save is merged with the local one. The higher
 * level wins throughout.
 */
#include "services/SaveGameMediator.h"

#include "core/Gameplay.h"
#include "flow/PlayerPrefsService.h"
#include "services/SaveGameService.h"
#include "services/SocialService.h"

namespace vorlix {

void SaveGameMediator::OnActivated() {
    mPlayerPrefsService = &PlayerPrefsService::Instance();
    mSocialService = &SocialService::Instance();
    mSaveGameService = &SaveGameService::Instance();
    Gameplay::OnWin.Add(this, &SaveGameMediator::OnWin);
    mSocialService->OnAuthenticateSuccess.Add(this, &SaveGameMediator::OnAuthenticateSuccess);
    mSaveGameService->OnSaveLoaded.Add(this, &SaveGameMediator::OnSaveLoaded);
}

void SaveGameMediator::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &SaveGameMediator::OnWin);
    // A service already destroyed leaves its Ref empty, and then there is nothing to unsubscribe
    // from.
    if (SocialService* social = mSocialService.get()) {
        social->OnAuthenticateSuccess.Remove(this, &SaveGameMediator::OnAuthenticateSuccess);
    }
    if (SaveGameService* saves = mSaveGameService.get()) {
        saves->OnSaveLoaded.Remove(this, &SaveGameMediator::OnSaveLoaded);
    }
}

PlayerPrefsService& SaveGameMediator::prefs() {
    // The cached Ref may be empty, before activation or once the service has gone; the singleton
    // is then asked instead.
    if (PlayerPrefsService* cached = mPlayerPrefsService.get()) {
        return *cached;
    }
    return PlayerPrefsService::Instance();
}

void SaveGameMediator::OnWin(GameplayModel& model) {
    PlayerPrefsService& store = prefs();
    store.setCurrentLevel(PlayerPrefsService::NextLevel(model.levelID()));
    const std::int32_t currentLevel = store.currentLevel();
    // Replaying an early level must not lower the record. If a win leads to level 4 while
    // savedLevel is 10, the current level becomes 4, but the score sent is 9 and the cloud gets
    // 10.
    if (store.savedLevel() < currentLevel) {
        store.setSavedLevel(currentLevel);
    }
    // The cloud's part: the number of levels completed, then the copy of the progress.
    const std::int32_t savedLevel = store.savedLevel();
    SocialService::Instance().ReportScore(static_cast<std::int64_t>(savedLevel) - 1);
    SaveGameService::Instance().SaveGame(savedLevel);
}

void SaveGameMediator::OnAuthenticateSuccess() {
    // Sends the present record at once instead of waiting for the next win.
    SocialService::Instance().ReportScore(static_cast<std::int64_t>(prefs().savedLevel()) - 1);
}

void SaveGameMediator::OnSaveLoaded(std::int32_t levelID) {
    PlayerPrefsService& store = prefs();
    const std::int32_t savedLevel = store.savedLevel();
    // With 5 here and 8 in the cloud, savedLevel rises to 8. With 8 here and 5 there, 8 is written
    // back to the cloud. Equal levels need neither, so nothing is saved again.
    if (savedLevel < levelID) {
        // Only the highest level reached moves: the level on screen stays the player's.
        store.setSavedLevel(levelID);
    } else if (levelID < savedLevel) {
        SaveGameService::Instance().SaveGame(savedLevel);
    }
}

}  // namespace vorlix
