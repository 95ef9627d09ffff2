/*
 * Links a win to the next level through one flag: a win sets it, the first click afterwards spends
 * it on a load, and a gameplay request resets it along with the swipe switch.
 */
#include "scenes/WinTapMediator.h"

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"

namespace vorlix {

void WinTapMediator::OnActivated() {
    Gameplay::OnWin.Add(this, &WinTapMediator::OnWin);
    ClickController::Instance().OnClick.Add(this, &WinTapMediator::OnClick);
    GameflowController::Instance().OnGameplayRequest.Add(this, &WinTapMediator::OnGameplayRequest);
}

void WinTapMediator::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &WinTapMediator::OnWin);
    ClickController::Instance().OnClick.Remove(this, &WinTapMediator::OnClick);
    GameflowController::Instance().OnGameplayRequest.Remove(this,
                                                            &WinTapMediator::OnGameplayRequest);
}

void WinTapMediator::OnWin(GameplayModel&) {
    mWon = true;
    SwipeController::Instance().setEnabled(false);
}

void WinTapMediator::OnClick() {
    if (mWon) {
        // Cleared before the load, so further taps do nothing until another win.
        mWon = false;
        GameflowController::Instance().LoadCurrent();
    }
}

void WinTapMediator::OnGameplayRequest(GameplayModel&) {
    // Drops a win that no tap has spent; otherwise a tap on the new board would call LoadCurrent
    // mid-level.
    mWon = false;
    SwipeController::Instance().setEnabled(true);
}

}  // namespace vorlix
