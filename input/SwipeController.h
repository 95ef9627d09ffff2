#pragma once

#include "core/Coords.h"
#include "platform/base/Event.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/base/Vector2.h"
#include "platform/ui/PointerHandlers.h"

namespace vorlix {

// Turns one finger drag on its element into a swipe: progress while the finger moves (a
// vector whose length grows from 0 to 1 as the drag grows to `range` inches), then a unit
// direction on a long enough release, or a failure. On the desktop the arrow keys act as
// full swipes, under the same gates as drags: nothing while the component or the event
// system is switched off. Switched off, it ignores drags and keys and keeps its state; a drag
// the event system cancels (switched off under the finger) ends as a failed swipe.
class SwipeController : public SingletonBehaviour<SwipeController>,
                        public IPointerDownHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler {
public:
    static constexpr float DEFAULT_RANGE = 0.2f;                // inches
    static constexpr float DEFAULT_MIN_RANGE_TO_SWIPE = 0.15f;  // fraction of the range

    // A drag has begun.
    Event<> OnSwipeStart;
    // The drag moved; the argument is the normalised swipe.
    Event<Vector2> OnSwipeMove;
    // A successful release: the normalised swipe reduced to its dominant axis, and the unit
    // direction.
    Event<Vector2, Coords> OnSwipeSuccess;
    // A release that was too short.
    Event<> OnSwipeFail;

    // Physical drag length, in inches, that counts as a full swipe. A value that is not a
    // positive number is refused with an error logged.
    float range() const { return mRange; }
    void setRange(float inches);
    // Shortest normalised length that makes a release a success; negative counts as 0.
    float minRangeToSwipe() const { return mMinRangeToSwipe; }
    void setMinRangeToSwipe(float fraction);

    bool isDuringSwipe() const { return mIsDuringSwipe; }
    Vector2 normalizedSwipe() const { return mNormalizedSwipe; }
    Vector2 startPosition() const { return mStartPosition; }
    Vector2 currentPosition() const { return mCurrentPosition; }

    // Acts as a successful full-length swipe in `direction` (a unit direction): start, move,
    // success, with the events of a real swipe in the same order. Done only while input
    // reaches the board (this component and the event system on) and no drag is under way;
    // returns whether it was done.
    bool Swipe(Coords direction);

    // (x, 0) when |x| > |y|, otherwise (0, y).
    static Vector2 ProjectOnAxis(Vector2 swipe);
    // Each component of the swipe (clamped to length 1) rounded away from zero.
    static Coords CalculateDirection(Vector2 swipe);

    // Pointer handlers of the event system.
    void OnPointerDown(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

protected:
    // Reads the arrow keys.
    void OnFrame() override;

private:
    void OnBegan(Vector2 position);
    void OnMoved(Vector2 position);
    void OnEnded(Vector2 position);
    void Recalculate();
    void Reset();
    float Dpi();
    bool InputReachesBoard() const;

    float mRange = DEFAULT_RANGE;
    float mMinRangeToSwipe = DEFAULT_MIN_RANGE_TO_SWIPE;
    bool mIsDuringSwipe = false;
    Vector2 mStartPosition;
    Vector2 mCurrentPosition;
    Vector2 mPhysicalSwipe;
    Vector2 mNormalizedSwipe;
    // Whether the begin of the drag in progress reached this component (a drag pressed while
    // it was on but begun while it was off must not be measured from an old start).
    bool mBeganThisDrag = false;
    bool mWarnedDpi = false;
};

}  // namespace vorlix
