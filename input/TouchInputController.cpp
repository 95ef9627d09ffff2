/*
 * Between activation and deactivation, hands the unit direction of each successful swipe to the
 * level model; the projected swipe vector goes unused. Subscribing and unsubscribing name the same
 * object and method.
 */
#include "input/TouchInputController.h"

#include "core/Gameplay.h"
#include "platform/base/Log.h"

namespace vorlix {

void TouchInputController::OnActivated() {
    mSwipeController = &SwipeController::Instance();
    mSwipeController->OnSwipeSuccess.Add(this, &TouchInputController::OnSwipeSuccess);
}

void TouchInputController::OnDeactivated() {
    // The recogniser may already be gone when the scene is torn down.
    if (SwipeController* swipes = mSwipeController.get()) {
        swipes->OnSwipeSuccess.Remove(this, &TouchInputController::OnSwipeSuccess);
    }
    mSwipeController = nullptr;
}

void TouchInputController::OnSwipeSuccess(Vector2, Coords direction) {
    const auto& model = Gameplay::model();
    // The model is looked up afresh on every swipe, so the handler keeps no level pointer.
    if (!model) {
        Log::Warning("TouchInputController: a swipe with no level in play was ignored");
        return;
    }
    model->Move(direction);
}

}  // namespace vorlix
