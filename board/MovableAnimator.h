#pragma once

#include "core/Coords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/base/Vector2.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

class GameplayModel;
class SwipeController;
class MovableView;

// Glides a block's picture toward its cell, leans it toward the finger during a drag, shows a
// far move (a teleport jump) as a jump, and fades the block out on a win.
class MovableAnimator : public Component {
public:
    static constexpr float ANIMATION_SPEED = 20.0f;
    static constexpr float FADE_OUT_DURATION = 0.25f;
    // Goals at least this far away (1.1 tiles, squared) are jumped to.
    static constexpr float JUMP_DISTANCE_SQUARED = 20449.0f;

    MovableAnimator() = default;
    MovableAnimator(const MovableAnimator& other)
        : Component(other), mSwipeStrength(other.mSwipeStrength) {}

    float swipeStrength() const { return mSwipeStrength; }
    void setSwipeStrength(float strength) { mSwipeStrength = strength; }

    // The block stands still where it is drawn.
    void Initialize();
    static Vector2 GetPositionFromCoords(Coords coords);

    Vector2 targetPosition() const { return mTargetPosition; }
    void setTargetPosition(Vector2 position) { mTargetPosition = position; }
    Vector2 targetSwipeOffset() const { return mTargetSwipeOffset; }

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void OnSwipeMove(Vector2 move);
    void OnSwipeSuccess(Vector2 move, Coords direction);
    void OnSwipeFail();
    void OnWin(GameplayModel& model);
    void Reset();
    Task FadeOut();

    float mSwipeStrength = 30.0f;
    Ref<RectTransform> mRectTransform;
    Ref<MovableView> mMovableView;
    Vector2 mTargetPosition;
    Vector2 mTargetSwipeOffset;
    // The recogniser subscribed to, so that the same one is unsubscribed from.
    Ref<SwipeController> mSwipes;
    bool mSubscribed = false;
};

}  // namespace vorlix
