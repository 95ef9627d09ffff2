#pragma once

#include "platform/engine/GameObject.h"
#include "platform/base/Vector2.h"
#include "platform/ui/UiFrame.h"

namespace vorlix {

class Canvas;
class CanvasGroup;
class Graphic;
class RectTransform;

// Walks of the UI tree shared by layout queries, hit-testing and drawing.
class UiTree {
public:
    struct Parts {
        RectTransform* rect = nullptr;
        Graphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
        Canvas* canvas = nullptr;
    };
    // The UI components on an object (linked through its rectangle when it has one).
    static Parts PartsOf(const GameObject& object);

    // The canvas on `object` when it is a root canvas; none otherwise.
    static Canvas* RootCanvasOn(const GameObject& object);

    // Where `object` lies on screen, from its root canvas down. An object without a
    // rectangle fills its parent; one outside any canvas lies at the origin.
    static UiFrame FrameOf(const GameObject& object);

    struct GroupState {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The canvas groups of `object` and its ancestors, multiplied.
    static GroupState GroupStateOf(const GameObject& object);

    // The top-most active raycast target of the canvas that contains `point` (output pixels,
    // y up) and is not under a group that lets raycasts through; none when there is none.
    static Graphic* HitTest(const Canvas& canvas, Vector2 point);
};

}  // namespace vorlix
