#pragma once

#include "core/GameplayModel.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"
#include "platform/engine/Mediator.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/ui/EventSystem.h"
#include "ui/ScreenContainer.h"
#include "screen/ScreenView.h"
#include "ui/UIView.h"

namespace vorlix {

// What the HUD does in answer to the game: a win plays the win animation and the next tap
// moves on, a tap on the board shows or hides the menu, a swipe hides it, and every screen
// swap blocks input until its transition is over and recolours the HUD under the fold.
class UIMediator : public Mediator<UIView> {
public:
    // Seconds after a swap starts until the HUD takes the new level's colour and number: the
    // fold's growing time, so the change happens while it covers the board.
    static constexpr double SHOW_SCREEN_DELAY = 0.6;

    void OnWin(GameplayModel& model);
    void OnWinAnimationComplete();
    void OnClick();
    void OnSwipeStart();
    void OnShowScreen(ScreenView& screen);
    void OnShowAnimationComplete();

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnStart() override;

private:
    Task ShowScreenCor(ColorConfig colors);
    void SetEventSystemEnabled(bool enabled);
    void SetSwipesEnabled(bool enabled);

    Ref<ScreenContainer> mContainer;
    Ref<ClickController> mClickController;
    Ref<SwipeController> mSwipeController;
    // An engine system: it outlives every component.
    EventSystem* mEventSystem = nullptr;
    bool mSubscribed = false;
    // Input this mediator switched off and has not switched back on yet.
    bool mEventSystemOff = false;
    bool mSwipesOff = false;
};

}  // namespace vorlix
