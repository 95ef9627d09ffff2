/*
 * Raises OnClick for a tap unless a swipe is under way, looking up the swipe controller on first
 * use.
 */
#include "input/ClickController.h"

namespace vorlix {

void ClickController::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled()) {
        return;
    }
    if (!mSwipeController) {
        mSwipeController = &SwipeController::Instance();
    }
    if (mSwipeController->isDuringSwipe()) {
        return;
    }
    OnClick.Raise();
}

}  // namespace vorlix
