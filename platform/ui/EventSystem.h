#pragma once

#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/base/Vector2.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerInput.h"

namespace vorlix {

class Canvas;
class Graphic;

// The UI input dispatcher, run in the input step of every frame. It takes the pointer
// events the backend queued since the frame before, in order, and for each:
//
//   press    hit-tests the top-most raycast target under the pointer and delivers the press
//            there; the press, release, click and drag all go to that element (or the
//            nearest ancestor that listens);
//   move     once the pointer has gone `dragThreshold` pixels from the press point, delivers
//            drag begin (with the position at that moment), then a drag on every move;
//   release  delivers the release, then the click when the pointer is still over the
//            element it pressed, then the end of the drag the release finishes.
//
// A release elsewhere than the last move counts as a move there first. Switched off, it
// drops whatever is queued and ends a press in progress as a cancel (the release and the end
// of its drag, marked `cancelled`, no click), so no handler is left waiting for an end.
class EventSystem final : public EngineSystem {
public:
    // Pixels of movement from the press before a drag begins.
    static constexpr float DEFAULT_DRAG_THRESHOLD = 8.0f;

    EventSystem();

    PointerInput& input() { return mInput; }

    bool enabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    float dragThreshold() const { return mDragThreshold; }
    void setDragThreshold(float pixels) { mDragThreshold = pixels; }

    // The pointer as last dispatched: output pixels, y up.
    Vector2 pointerPosition() const { return mData.position; }
    bool pointerDown() const { return mDown; }
    bool dragging() const { return mDown && mData.dragging; }
    // The object the press in progress began on; none when none.
    GameObject* pressObject() const { return mPressObject.get(); }

    // The top-most hit-testable graphic of the engine's canvases under a point (output
    // pixels, y up).
    Graphic* HitTest(const Engine& engine, Vector2 point) const;

    void OnInput(Engine& engine) override;
    // Dispatches one event now (what OnInput does for every queued one).
    void Dispatch(Engine& engine, const PointerEvent& event);

private:
    void Press(Engine& engine, Vector2 position);
    void Move(Engine& engine, Vector2 position);
    void Release(Engine& engine, Vector2 position);
    void Cancel();
    void Forget();

    PointerInput mInput;
    std::vector<PointerEvent> mBatch;
    mutable std::vector<Canvas*> mCanvases;
    PointerEventData mData;
    Ref<GameObject> mPressObject;
    Ref<GameObject> mDownTarget;
    Ref<GameObject> mUpTarget;
    Ref<GameObject> mClickTarget;
    Ref<GameObject> mDragTarget;
    float mDragThreshold = DEFAULT_DRAG_THRESHOLD;
    float mOutputHeight = 0.0f;
    bool mEnabled = true;
    bool mDown = false;
};

}  // namespace vorlix
