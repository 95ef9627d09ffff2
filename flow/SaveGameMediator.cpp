/*
 * Listens for wins while activated and stores the level after the one won as the level in play.
 * Winning 3 again after reaching 9 sets the level in play to 4 and keeps 9 as the highest.
 */
#include "flow/SaveGameMediator.h"

#include <cstdint>

#include "core/Gameplay.h"
#include "flow/PlayerPrefsService.h"

namespace vorlix {

void SaveGameMediator::OnActivated() {
    mPlayerPrefsService = &PlayerPrefsService::Instance();
    Gameplay::OnWin.Add(this, &SaveGameMediator::OnWin);
}

void SaveGameMediator::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &SaveGameMediator::OnWin);
}

void SaveGameMediator::OnWin(GameplayModel& model) {
    PlayerPrefsService* prefs = mPlayerPrefsService.get();
    if (prefs == nullptr) {
        prefs = &PlayerPrefsService::Instance();
    }
    prefs->setCurrentLevel(PlayerPrefsService::NextLevel(model.levelID()));
    const std::int32_t currentLevel = prefs->currentLevel();
    if (prefs->savedLevel() < currentLevel) {
        prefs->setSavedLevel(currentLevel);
    }
    // Comes last so that an override reads the progress already advanced.
    CloudSteps(model);
}

}  // namespace vorlix
