/*
 * Recognises swipes from pointer drags, arrow keys and direct calls to Swipe, and reports them all
 * through the same events. A drag passes through OnBegan, OnMoved and OnEnded; Recalculate turns
 * its pixels into a vector of length 1 at most, and the end either succeeds along one axis or
 * fails. Swipe plays start, move and success in one call. Both paths share the same state, which
 * Reset clears, and mIsDuringSwipe keeps keys out while a drag is under way.
 */
#include "input/SwipeController.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/ui/EventSystem.h"

namespace vorlix {
namespace {

float Length(Vector2 v) {
    return std::hypot(v.x, v.y);
}

// Shortens without turning: (3, 4) held to 1 becomes (0.6, 0.8). A zero vector is never longer
// than the limit, so it is not divided by its length.
Vector2 ClampLength(Vector2 v, float maxLength) {
    const float length = Length(v);
    return length > maxLength ? v * (maxLength / length) : v;
}

struct ArrowKey {
    Key key;
    Coords direction;
};

constexpr std::array<ArrowKey, 4> ARROW_KEYS{{
    {Key::Up, Coords::up},
    {Key::Down, Coords::down},
    {Key::Left, Coords::left},
    {Key::Right, Coords::right},
}};

}  // namespace

void SwipeController::setRange(float inches) {
    // Written as a negated comparison so that NaN is refused too. The range must stay positive
    // because Recalculate divides by it.
    if (!(inches > 0.0f) || !std::isfinite(inches)) {
        Log::Error("SwipeController: ignored a swipe range of " + std::to_string(inches) +
                   " inches; keeping " + std::to_string(mRange));
        return;
    }
    mRange = inches;
}

void SwipeController::setMinRangeToSwipe(float fraction) {
    if (std::isnan(fraction)) {
        Log::Error("SwipeController: ignored a minimum swipe range that is not a number");
        return;
    }
    // Compared in OnEnded with a length that runs from 0 to 1, so 0.5 asks for half of the full
    // range.
    mMinRangeToSwipe = fraction < 0.0f ? 0.0f : fraction;
}

// The longer axis wins and a tie goes to the vertical: (-0.6, 0.3) becomes (-0.6, 0), while (0.5,
// 0.5) becomes (0, 0.5).
Vector2 SwipeController::ProjectOnAxis(Vector2 swipe) {
    return std::abs(swipe.x) > std::abs(swipe.y) ? Vector2{swipe.x, 0.0f} : Vector2{0.0f, swipe.y};
}

// Rounds away from zero so that a partial swipe still gives a whole step: (0.4, 0) gives (1, 0)
// and (-0.4, 0) gives (-1, 0). Expects a swipe already on one axis, since (0.4, 0.3) would give
// (1, 1).
Coords SwipeController::CalculateDirection(Vector2 swipe) {
    swipe = ClampLength(swipe, 1.0f);
    auto awayFromZero = [](float c) {
        return static_cast<std::int32_t>(c > 0.0f ? std::ceil(c) : std::floor(c));
    };
    return {awayFromZero(swipe.x), awayFromZero(swipe.y)};
}

void SwipeController::OnPointerDown(PointerEventData&) {
    if (!isActiveAndEnabled()) {
        return;
    }
    mBeganThisDrag = false;
}

void SwipeController::OnBeginDrag(PointerEventData& data) {
    if (!isActiveAndEnabled()) {
        return;
    }
    OnBegan(data.position);
}

void SwipeController::OnDrag(PointerEventData& data) {
    // A drag that began while this component was off has no start position, so the rest of it is
    // ignored even if the component is switched on midway.
    if (!isActiveAndEnabled() || !mBeganThisDrag) {
        return;
    }
    OnMoved(data.position);
}

void SwipeController::OnEndDrag(PointerEventData& data) {
    if (!isActiveAndEnabled() || !mBeganThisDrag) {
        return;
    }
    if (data.cancelled) {
        // Input went off under the finger: no move, but the previews and leans let go.
        Reset();
        OnSwipeFail.Raise();
        return;
    }
    OnEnded(data.position);
}

void SwipeController::OnBegan(Vector2 position) {
    mStartPosition = position;
    mIsDuringSwipe = true;
    mBeganThisDrag = true;
    OnSwipeStart.Raise();
}

void SwipeController::OnMoved(Vector2 position) {
    mIsDuringSwipe = true;
    mCurrentPosition = position;
    Recalculate();
    OnSwipeMove.Raise(mNormalizedSwipe);
}

void SwipeController::OnEnded(Vector2 position) {
    // Cleared before the events, so their listeners already find the swipe over.
    mIsDuringSwipe = false;
    mCurrentPosition = position;
    Recalculate();
    const float length = Length(mNormalizedSwipe);
    // A zero swipe has no direction, whatever the threshold.
    if (length >= mMinRangeToSwipe && length > 0.0f) {
        mNormalizedSwipe = ProjectOnAxis(mNormalizedSwipe);
        if (OnSwipeSuccess.HasSubscribers()) {
            OnSwipeSuccess.Raise(mNormalizedSwipe, CalculateDirection(mNormalizedSwipe));
        }
    } else {
        OnSwipeFail.Raise();
    }
    // Comes last because the success event is raised with the vector that this clears.
    Reset();
}

void SwipeController::Recalculate() {
    // At 160 dpi with a range of 0.5 inches, a drag of 40 pixels is 0.25 inches and normalises to
    // 0.5; one of 200 pixels is 1.25 inches, is cut to 0.5 and normalises to 1.
    const Vector2 inches = (mCurrentPosition - mStartPosition) / Dpi();
    mPhysicalSwipe = ClampLength(inches, mRange);
    mNormalizedSwipe = mPhysicalSwipe / mRange;
}

void SwipeController::Reset() {
    mIsDuringSwipe = false;
    mBeganThisDrag = false;
    mStartPosition = {};
    mCurrentPosition = {};
    mPhysicalSwipe = {};
    mNormalizedSwipe = {};
}

float SwipeController::Dpi() {
    const Device* device = engine().GetSystem<Device>();
    const float dpi = device != nullptr ? device->dpi() : 0.0f;
    if (dpi > 0.0f && std::isfinite(dpi)) {
        return dpi;
    }
    // Without a density a drag cannot be measured in inches; a common phone density serves.
    if (!mWarnedDpi) {
        // Dpi runs on every step of a drag, so the warning is given once.
        mWarnedDpi = true;
        Log::Warning("SwipeController: the display reports no density; using " +
                     std::to_string(static_cast<int>(Device::FALLBACK_DPI)) + " dpi");
    }
    return Device::FALLBACK_DPI;
}

bool SwipeController::InputReachesBoard() const {
    // The HUD blocks a screen swap by switching the event system off; keys must obey that
    // gate as drags do.
    const EventSystem* events = engine().GetSystem<EventSystem>();
    return isActiveAndEnabled() && (events == nullptr || events->enabled());
}

bool SwipeController::Swipe(Coords direction) {
    if (!InputReachesBoard() || mIsDuringSwipe) {
        return false;
    }
    // Lets through just the four unit steps: (0, -1) sums to 1, while (0, 0) gives 0 and (1, 1)
    // gives 2.
    if (std::abs(direction.x) + std::abs(direction.y) != 1) {
        Log::Error("SwipeController: ignored a swipe in " + direction.ToString() +
                   ", not a unit direction");
        return false;
    }
    // The steps of a drag of full length, so that every listener sees what a finger gives.
    const Vector2 full{static_cast<float>(direction.x), static_cast<float>(direction.y)};
    mIsDuringSwipe = true;
    OnSwipeStart.Raise();
    mNormalizedSwipe = full;
    mPhysicalSwipe = full * mRange;
    OnSwipeMove.Raise(mNormalizedSwipe);
    mIsDuringSwipe = false;
    if (OnSwipeSuccess.HasSubscribers()) {
        OnSwipeSuccess.Raise(mNormalizedSwipe, direction);
    }
    Reset();
    return true;
}

void SwipeController::OnFrame() {
    const Keyboard* keyboard = engine().GetSystem<Keyboard>();
    if (keyboard == nullptr) {
        return;
    }
    // Goes by the table's order and not by the order of pressing: a left and two ups within one
    // frame are played as up, up, left.
    for (const ArrowKey& arrow : ARROW_KEYS) {
        // A listener may switch swipes off (a win does): Swipe checks again every time.
        for (int i = 0; i < keyboard->PressCount(arrow.key); ++i) {
            Swipe(arrow.direction);
        }
    }
}

}  // namespace vorlix
