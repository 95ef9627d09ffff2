#include "ui/UIMediator.h"

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"
#include "platform/device/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

void UIMediator::OnActivated() {
    if (mSubscribed) {
        return;
    }
    mContainer = &ScreenContainer::Instance();
    mClickController = &ClickController::Instance();
    mSwipeController = &SwipeController::Instance();
    mContainer->OnShowScreen.Add(this, &UIMediator::OnShowScreen);
    mContainer->OnShowAnimationComplete.Add(this, &UIMediator::OnShowAnimationComplete);
    mClickController->OnClick.Add(this, &UIMediator::OnClick);
    mSwipeController->OnSwipeStart.Add(this, &UIMediator::OnSwipeStart);
    Gameplay::OnWin.Add(this, &UIMediator::OnWin);
    mSubscribed = true;
}

void UIMediator::OnDeactivated() {
    // The sources are not looked up again here: on scene teardown that would create them.
    if (mSubscribed) {
        if (ScreenContainer* container = mContainer.get()) {
            container->OnShowScreen.Remove(this, &UIMediator::OnShowScreen);
            container->OnShowAnimationComplete.Remove(this, &UIMediator::OnShowAnimationComplete);
        }
        if (ClickController* click = mClickController.get()) {
            click->OnClick.Remove(this, &UIMediator::OnClick);
        }
        if (SwipeController* swipes = mSwipeController.get()) {
            swipes->OnSwipeStart.Remove(this, &UIMediator::OnSwipeStart);
        }
        Gameplay::OnWin.Remove(this, &UIMediator::OnWin);
        if (UIView* view = Target()) {
            view->OnWinAnimationComplete.Remove(this, &UIMediator::OnWinAnimationComplete);
        }
        mSubscribed = false;
    }
    // Nobody else would switch back on what a win or a swap cut short switched off, and the
    // event system outlives the scene.
    if (mEventSystemOff) {
        SetEventSystemEnabled(true);
    }
    if (mSwipesOff) {
        SetSwipesEnabled(true);
    }
}

void UIMediator::OnStart() {
    mEventSystem = engine().GetSystem<EventSystem>();
}

void UIMediator::OnWin(GameplayModel&) {
    UIView* view = Target();
    if (view == nullptr) {
        Log::Error("UIMediator: no UIView on " + gameObject().name());
        return;
    }
    SetEventSystemEnabled(false);
    SetSwipesEnabled(false);
    view->setMenuVisible(false);
    // They stop catching touches but keep their normal look while they fade.
    view->SetRestartEnabled(false, true);
    view->SetHintsEnabled(false, true);
    view->Win();
    view->OnWinAnimationComplete.Add(this, &UIMediator::OnWinAnimationComplete);
}

void UIMediator::OnWinAnimationComplete() {
    if (UIView* view = Target()) {
        view->OnWinAnimationComplete.Remove(this, &UIMediator::OnWinAnimationComplete);
    }
    SetEventSystemEnabled(true);
}

void UIMediator::OnClick() {
    UIView* view = Target();
    if (view == nullptr) {
        return;
    }
    if (view->isInWinState()) {
        GameflowController::Instance().LoadCurrent();
    } else {
        view->setMenuVisible(!view->menuVisible());
    }
}

void UIMediator::OnSwipeStart() {
    if (UIView* view = Target()) {
        view->setMenuVisible(false);
    }
}

void UIMediator::OnShowScreen(ScreenView& screen) {
    SetEventSystemEnabled(false);
    // The colours are taken now: the screen may be gone by the time they are applied.
    StartTask(ShowScreenCor(screen.colorConfig()));
}

void UIMediator::OnShowAnimationComplete() {
    SetEventSystemEnabled(true);
    SetSwipesEnabled(true);
}

Task UIMediator::ShowScreenCor(ColorConfig colors) {
    if (UIView* view = Target()) {
        view->setMenuVisible(false);
    }
    co_await WaitSeconds{SHOW_SCREEN_DELAY};
    UIView* view = Target();
    if (view == nullptr) {
        co_return;
    }
    view->SetColor(colors.uiColor);
    // Alerts are drawn in the level's colours too.
    if (Dialogs* dialogs = engine().GetSystem<Dialogs>()) {
        dialogs->SetColors({colors.boardBackgroundColor, colors.uiColor, colors.tile1Color,
                            colors.backgroundColor});
    }
    if (const auto& model = Gameplay::model()) {
        view->SetLevelID(model->levelID());
    }
    view->ResetWin();
}

void UIMediator::SetEventSystemEnabled(bool enabled) {
    // Looked up on first use too: the first level's swap can come before this mediator starts.
    if (mEventSystem == nullptr) {
        mEventSystem = engine().GetSystem<EventSystem>();
    }
    if (mEventSystem != nullptr) {
        mEventSystem->setEnabled(enabled);
    }
    mEventSystemOff = !enabled;
}

void UIMediator::SetSwipesEnabled(bool enabled) {
    if (SwipeController* swipes = mSwipeController.get()) {
        swipes->setEnabled(enabled);
    }
    mSwipesOff = !enabled;
}

}  // namespace vorlix
