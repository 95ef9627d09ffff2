/*
 * Moves a block's picture each frame toward a goal made of two parts: its target position and an
 * offset that follows the drag. The swipe handlers only set or clear the offset, and OnFrame does
 * the moving. Activation subscribes to the recogniser and the win event; deactivation unsubscribes
 * and restores goals and alpha, so that a pooled block starts afresh.
 */
#include "board/MovableAnimator.h"

#include <algorithm>

#include "board/MovableView.h"
#include "board/ViewConfig.h"
#include "core/Gameplay.h"
#include "input/SwipeController.h"
#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void MovableAnimator::OnCreated() {
    mRectTransform = GetComponent<RectTransform>();
    mMovableView = GetComponent<MovableView>();
}

void MovableAnimator::OnActivated() {
    if (mSubscribed) {
        return;
    }
    mSubscribed = true;
    SwipeController& swipes = SwipeController::Instance();
    mSwipes = &swipes;
    swipes.OnSwipeMove.Add(this, &MovableAnimator::OnSwipeMove);
    swipes.OnSwipeSuccess.Add(this, &MovableAnimator::OnSwipeSuccess);
    swipes.OnSwipeFail.Add(this, &MovableAnimator::OnSwipeFail);
    Gameplay::OnWin.Add(this, &MovableAnimator::OnWin);
}

void MovableAnimator::OnDeactivated() {
    // Comes before the check, so that the state is reset even when nothing was subscribed.
    Reset();
    if (!mSubscribed) {
        return;
    }
    mSubscribed = false;
    if (SwipeController* swipes = mSwipes.get()) {
        swipes->OnSwipeMove.Remove(this, &MovableAnimator::OnSwipeMove);
        swipes->OnSwipeSuccess.Remove(this, &MovableAnimator::OnSwipeSuccess);
        swipes->OnSwipeFail.Remove(this, &MovableAnimator::OnSwipeFail);
    }
    mSwipes = nullptr;
    Gameplay::OnWin.Remove(this, &MovableAnimator::OnWin);
}

void MovableAnimator::Initialize() {
    if (RectTransform* rect = mRectTransform.get()) {
        // Call this after the rectangle has been placed, or OnFrame would pull it toward the
        // earlier goal.
        mTargetPosition = rect->anchoredPosition();
    }
    mTargetSwipeOffset = {};
}

Vector2 MovableAnimator::GetPositionFromCoords(Coords coords) {
    return coords * ViewConfig::TILE_SIZE;
}

void MovableAnimator::OnFrame() {
    RectTransform* rect = mRectTransform.get();
    if (rect == nullptr) {
        return;
    }
    const Vector2 current = rect->anchoredPosition();
    const Vector2 goal = mTargetPosition + mTargetSwipeOffset;
    const Vector2 d = goal - current;
    // Squared lengths are compared, which spares a root. At 130 units a tile, one step (16900)
    // glides and two (67600) jump.
    if (d.x * d.x + d.y * d.y < JUMP_DISTANCE_SQUARED) {
        // The cap at 1 prevents overshoot in a slow frame: an elapsed time of 0.01 covers a fifth
        // of the way, 0.05 or more all of it.
        rect->setAnchoredPosition(current + d * std::min(1.0f, time().elapsed() * ANIMATION_SPEED));
    } else {
        rect->setAnchoredPosition(goal);
    }
}

void MovableAnimator::OnSwipeMove(Vector2 move) {
    mTargetSwipeOffset = move * mSwipeStrength;
    // Toward an edge or a wall the block cannot step into it leans only as far as its own
    // cell's rim, so its face never leaves its frame.
    const MovableView* view = mMovableView.get();
    const RectTransform* rect = mRectTransform.get();
    const auto& model = Gameplay::model();
    if (view == nullptr || rect == nullptr || !model) {
        return;
    }
    // Half the gap between tile and block: a block 110 wide in a tile of 130 has 10 on each side,
    // so a lean of 30 toward a wall is cut to 10.
    const Vector2 rim = (Vector2{ViewConfig::TILE_SIZE, ViewConfig::TILE_SIZE} - rect->size()) * 0.5f;
    const auto limit = [&](float& lean, Coords step, float room) {
        if (lean != 0.0f && !model->map().CanEnter(view->position() + step)) {
            // A block larger than its tile has negative room; taking it as zero keeps the lower
            // bound from passing the upper, which std::clamp requires.
            lean = std::clamp(lean, -std::max(0.0f, room), std::max(0.0f, room));
        }
    };
    limit(mTargetSwipeOffset.x, {mTargetSwipeOffset.x > 0.0f ? 1 : -1, 0}, rim.x);
    limit(mTargetSwipeOffset.y, {0, mTargetSwipeOffset.y > 0.0f ? 1 : -1}, rim.y);
}

void MovableAnimator::OnSwipeSuccess(Vector2, Coords) {
    mTargetSwipeOffset = {};
}

void MovableAnimator::OnSwipeFail() {
    mTargetSwipeOffset = {};
}

void MovableAnimator::OnWin(GameplayModel&) {
    StartTask(FadeOut());
}

void MovableAnimator::Reset() {
    mTargetPosition = {};
    mTargetSwipeOffset = {};
    if (MovableView* view = mMovableView.get()) {
        view->setAlpha(1.0f);
    }
}

Task MovableAnimator::FadeOut() {
    const double start = time().gameTime();
    float t = 0.0f;
    while (t < 1.0f) {
        // The view is fetched anew each frame, as it may have gone since the last one.
        if (MovableView* view = mMovableView.get()) {
            view->setAlpha(1.0f - t);
        }
        t = static_cast<float>((time().gameTime() - start) / FADE_OUT_DURATION);
        co_await NextFrame{};
    }
    // The loop ends before drawing the last step, so full transparency is set here.
    if (MovableView* view = mMovableView.get()) {
        view->setAlpha(0.0f);
    }
}

}  // namespace vorlix
