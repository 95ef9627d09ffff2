/*
 * Fills the level selector from the stored preferences and carries its choices back to them, to
 * the level generator and to the game flow. Activation sets the range and level before
 * subscribing, and deactivation undoes the subscriptions. Between a choice's start and its end
 * swipes and clicks are disabled, and mInputOff remembers this so that deactivation can restore
 * them.
 */
#include "ui/LevelButtonsMediator.h"

#include <string>

#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"
#include "platform/base/Log.h"
#include "services/SFXController.h"

namespace vorlix {

void LevelButtonsMediator::OnActivated() {
    LevelButtons* buttons = Target();
    if (buttons == nullptr) {
        Log::Error("LevelButtonsMediator: no LevelButtons on " + gameObject().name());
        return;
    }
    PlayerPrefsService& prefs = PlayerPrefsService::Instance();
    // The maximum goes first because SetLevelID clamps to it: with a maximum of 0, a stored level
    // 7 would show as 0.
    buttons->SetMaxLevelID(prefs.savedLevel());
    buttons->SetLevelID(prefs.currentLevel());
    // The flag keeps a repeated activation from adding the handlers twice.
    if (!mSubscribed) {
        buttons->OnSwitchStart.Add(this, &LevelButtonsMediator::OnSwitchStart);
        buttons->OnSwitch.Add(this, &LevelButtonsMediator::OnSwitch);
        buttons->OnSwitchEnd.Add(this, &LevelButtonsMediator::OnSwitchEnd);
        buttons->OnJumpSound.Add(this, &LevelButtonsMediator::OnJumpSound);
        mSubscribed = true;
    }
}

void LevelButtonsMediator::OnDeactivated() {
    if (mSubscribed) {
        if (LevelButtons* buttons = Target()) {
            buttons->OnSwitchStart.Remove(this, &LevelButtonsMediator::OnSwitchStart);
            buttons->OnSwitch.Remove(this, &LevelButtonsMediator::OnSwitch);
            buttons->OnSwitchEnd.Remove(this, &LevelButtonsMediator::OnSwitchEnd);
            buttons->OnJumpSound.Remove(this, &LevelButtonsMediator::OnJumpSound);
        }
        mSubscribed = false;
    }
    // A choice cut short would otherwise leave the board deaf to swipes and taps for good.
    if (mInputOff) {
        SetInputEnabled(true);
    }
}

void LevelButtonsMediator::OnFrame() {
    if (LevelButtons* buttons = Target()) {
        // Read again each frame, so a newly saved level widens the range without an event.
        buttons->SetMaxLevelID(PlayerPrefsService::Instance().savedLevel());
    }
}

void LevelButtonsMediator::OnSwitchStart(int) {
    SetInputEnabled(false);
}

void LevelButtonsMediator::OnSwitch(int levelID) {
    // Stored before generating, so the choice is kept even when there is no generator.
    PlayerPrefsService::Instance().setCurrentLevel(levelID);
    if (LevelGenerator* generator = GameflowController::Instance().levelGenerator()) {
        generator->GenerateLevel(levelID);
    } else {
        Log::Warning("LevelButtonsMediator: no level generator for level " +
                     std::to_string(levelID));
    }
}

void LevelButtonsMediator::OnSwitchEnd(int levelID) {
    PlayerPrefsService::Instance().setCurrentLevel(levelID);
    GameflowController::Instance().LoadCurrent();
    // Input returns only after LoadCurrent has been called for the settled level.
    SetInputEnabled(true);
}

void LevelButtonsMediator::OnJumpSound() {
    SFXController::Instance().Click();
}

void LevelButtonsMediator::SetInputEnabled(bool enabled) {
    SwipeController::Instance().setEnabled(enabled);
    ClickController::Instance().setEnabled(enabled);
    mInputOff = !enabled;
}

}  // namespace vorlix
