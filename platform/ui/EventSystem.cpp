/*
 * Turns queued pointer events into handler calls on scene objects. OnInput drains the queue,
 * Dispatch flips each position to y up and routes it, and Press records the listening objects that
 * Move, Release and Cancel later deliver to. mData is the one record passed by reference to the
 * handlers, and mDown says whether a press is in progress. A handler may switch the system off in
 * the middle of these methods, which runs Cancel and Forget at once, so steps after a delivery
 * check the state again before going on.
 */
#include "platform/ui/EventSystem.h"

#include <cmath>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UiTree.h"

namespace vorlix {
namespace {

// The handler interfaces do not derive from Component, so this is a cross-cast through the
// component's full type; one match among the listed handlers is enough.
template <typename... Handlers>
bool Listens(Component& component) {
    return component.isActiveAndEnabled() &&
           ((dynamic_cast<Handlers*>(&component) != nullptr) || ...);
}

// The nearest object, from `from` up, with an active component that has one of the handlers.
template <typename... Handlers>
GameObject* FindTarget(GameObject* from) {
    for (GameObject* object = from; object != nullptr; object = object->parent()) {
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            if (Listens<Handlers...>(object->component(i))) {
                return object;
            }
        }
    }
    return nullptr;
}

template <typename Handler, typename Call>
void Deliver(GameObject* target, Call call) {
    // Targets are chosen at press time, so one may have become inactive since; null also stands
    // for "nobody listens".
    if (target == nullptr || !target->activeInHierarchy()) {
        return;
    }
    // Index by index: a handler may add components to the object.
    for (std::size_t i = 0; i < target->componentCount(); ++i) {
        Component& component = target->component(i);
        if (!component.isActiveAndEnabled()) {
            continue;
        }
        if (auto* handler = dynamic_cast<Handler*>(&component)) {
            call(*handler);
        }
    }
}

GameObject* ObjectOf(Graphic* graphic) {
    return graphic != nullptr ? &graphic->gameObject() : nullptr;
}

}  // namespace

EventSystem::EventSystem() {
    mBatch.reserve(64);
    mCanvases.reserve(4);
}

void EventSystem::setEnabled(bool enabled) {
    if (enabled == mEnabled) {
        return;
    }
    mEnabled = enabled;
    // mEnabled is already false here, so a handler told of the cancel that calls setEnabled(false)
    // again returns at the check above.
    if (!enabled) {
        mInput.Clear();
        Cancel();
    }
}

Graphic* EventSystem::HitTest(const Engine& engine, Vector2 point) const {
    Canvas::RootCanvases(engine, mCanvases);
    // Walked from the end, so the canvas listed last wins where several are hit.
    for (std::size_t i = mCanvases.size(); i-- > 0;) {
        if (Graphic* hit = UiTree::HitTest(*mCanvases[i], point)) {
            return hit;
        }
    }
    return nullptr;
}

void EventSystem::OnInput(Engine& engine) {
    if (!mEnabled) {
        mInput.Clear();
        return;
    }
    if (mInput.empty()) {
        return;
    }
    // Events queued by handlers wait for the next frame.
    mInput.TakeAll(mBatch);
    for (const PointerEvent& event : mBatch) {
        if (!mEnabled) {
            break;
        }
        Dispatch(engine, event);
    }
}

void EventSystem::Dispatch(Engine& engine, const PointerEvent& event) {
    if (!mEnabled) {
        return;
    }
    // A cancel passes whatever its position, because Cancel does not read it and the press must
    // still end.
    if (event.action != PointerAction::Cancel &&
        (!std::isfinite(event.position.x) || !std::isfinite(event.position.y))) {
        Log::Warning("EventSystem: ignored a pointer event whose position is not a number");
        return;
    }
    // Every canvas is told the same output size; the last known one serves while none is up.
    Canvas::RootCanvases(engine, mCanvases);
    if (!mCanvases.empty()) {
        mOutputHeight = mCanvases.back()->outputSize().y;
    }
    // With an output 1080 high, a y of 100 from the top becomes 980 from the bottom.
    const Vector2 position{event.position.x, mOutputHeight - event.position.y};
    switch (event.action) {
        case PointerAction::Press:
            Press(engine, position);
            break;
        case PointerAction::Move:
            Move(engine, position);
            break;
        case PointerAction::Release:
            Release(engine, position);
            break;
        case PointerAction::Cancel:
            Cancel();
            break;
    }
}

void EventSystem::Press(Engine& engine, Vector2 position) {
    if (mDown) {
        return;  // a second finger: one pointer at a time
    }
    GameObject* hit = ObjectOf(HitTest(engine, position));
    // A new record also clears `cancelled` and `delta`, which Forget leaves as they were.
    mData = PointerEventData{};
    mData.position = position;
    mData.pressPosition = position;
    mData.pressObject = hit;
    mData.hitObject = hit;
    mDown = true;
    mPressObject = hit;
    // Each target is looked up separately, so one press can click a button and drag the list
    // around it. All are stored before the first delivery: if OnPointerDown switches the system
    // off, Cancel can still send the release.
    mDownTarget = FindTarget<IPointerDownHandler>(hit);
    mUpTarget = FindTarget<IPointerUpHandler>(hit);
    mClickTarget = FindTarget<IPointerClickHandler>(hit);
    mDragTarget = FindTarget<IBeginDragHandler, IDragHandler, IEndDragHandler>(hit);
    Deliver<IPointerDownHandler>(mDownTarget.get(),
                                 [this](IPointerDownHandler& h) { h.OnPointerDown(mData); });
}

void EventSystem::Move(Engine& engine, Vector2 position) {
    if (!mDown) {
        mData.position = position;
        return;
    }
    if (position == mData.position) {
        return;
    }
    mData.delta = position - mData.position;
    mData.position = position;
    mData.pressObject = mPressObject.get();
    mData.hitObject = ObjectOf(HitTest(engine, position));
    if (!mData.dragging) {
        const Vector2 travel = position - mData.pressPosition;
        // With a threshold of 8, a travel of (5, 6) is about 7.8 and waits, while (6, 6) is about
        // 8.5 and begins the drag. `delta` then holds the last step only, not the whole travel.
        if (std::hypot(travel.x, travel.y) < mDragThreshold) {
            return;
        }
        mData.dragging = true;
        Deliver<IBeginDragHandler>(mDragTarget.get(),
                                   [this](IBeginDragHandler& h) { h.OnBeginDrag(mData); });
        // If OnBeginDrag switched the system off, Cancel has already sent the end of the drag, so
        // no OnDrag may follow.
        if (!mEnabled || !mDown) {
            return;
        }
    }
    Deliver<IDragHandler>(mDragTarget.get(), [this](IDragHandler& h) { h.OnDrag(mData); });
}

void EventSystem::Release(Engine& engine, Vector2 position) {
    if (!mDown) {
        return;
    }
    if (position != mData.position) {
        // This move can itself pass the threshold, so a drag may begin and end within one release.
        Move(engine, position);
        if (!mEnabled || !mDown) {
            return;
        }
    }
    mData.delta = {};
    mData.pressObject = mPressObject.get();
    GameObject* hit = ObjectOf(HitTest(engine, position));
    mData.hitObject = hit;
    // Each target is taken before it is told, so that a handler switching the system off
    // cancels only what has not been delivered yet.
    Deliver<IPointerUpHandler>(std::exchange(mUpTarget, nullptr).get(),
                               [this](IPointerUpHandler& h) { h.OnPointerUp(mData); });
    if (!mEnabled || !mDown) {
        return;
    }
    GameObject* clickTarget = std::exchange(mClickTarget, nullptr).get();
    // The listeners are compared, not the graphics hit: pressing a button's label and releasing on
    // its background still clicks. A drag does not rule the click out.
    if (clickTarget != nullptr && FindTarget<IPointerClickHandler>(hit) == clickTarget) {
        Deliver<IPointerClickHandler>(clickTarget,
                                      [this](IPointerClickHandler& h) { h.OnPointerClick(mData); });
        if (!mEnabled || !mDown) {
            return;
        }
    }
    if (mData.dragging) {
        Deliver<IEndDragHandler>(std::exchange(mDragTarget, nullptr).get(),
                                 [this](IEndDragHandler& h) { h.OnEndDrag(mData); });
    }
    Forget();
}

void EventSystem::Cancel() {
    if (!mDown) {
        return;
    }
    mData.delta = {};
    mData.cancelled = true;
    Deliver<IPointerUpHandler>(std::exchange(mUpTarget, nullptr).get(),
                               [this](IPointerUpHandler& h) { h.OnPointerUp(mData); });
    // An OnPointerUp handler may have ended the press through a nested Cancel, which also sent the
    // drag's end.
    if (mDown && mData.dragging) {
        Deliver<IEndDragHandler>(std::exchange(mDragTarget, nullptr).get(),
                                 [this](IEndDragHandler& h) { h.OnEndDrag(mData); });
    }
    Forget();
}

// The position stays, so pointerPosition() still answers after the press has ended.
void EventSystem::Forget() {
    mDown = false;
    mData.dragging = false;
    mData.pressObject = nullptr;
    mPressObject = nullptr;
    mDownTarget = nullptr;
    mUpTarget = nullptr;
    mClickTarget = nullptr;
    mDragTarget = nullptr;
}

}  // namespace vorlix
