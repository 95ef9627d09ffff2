/*
 * Collects the UI components of an object and walks the object tree with them. Frames and group
 * states are found by going up through the parents, while a hit test goes down from the canvas and
 * builds each child's frame from the one above, so it does not climb the tree again for every
 * object.
 */
#include "platform/ui/UiTree.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {
namespace {

// Searches in reverse drawing order: the last child first, and the children before the object's
// own graphic. The first hit is therefore the top-most one and ends the search.
Graphic* HitObject(const GameObject& object, const UiTree::Parts& parts, const UiFrame& frame,
                   Vector2 point) {
    // Gives up the whole branch before looking at a child; a disabled group has no say.
    if (parts.group != nullptr && parts.group->enabled() && !parts.group->blocksRaycasts()) {
        return nullptr;
    }
    for (std::size_t i = object.childCount(); i-- > 0;) {
        const GameObject& child = object.child(i);
        if (!child.activeInHierarchy()) {
            continue;
        }
        const UiTree::Parts childParts = UiTree::PartsOf(child);
        const UiFrame childFrame =
            childParts.rect != nullptr ? childParts.rect->ChildFrame(frame) : frame;
        if (Graphic* hit = HitObject(child, childParts, childFrame, point)) {
            return hit;
        }
    }
    Graphic* graphic = parts.graphic;
    if (graphic != nullptr && graphic->isActiveAndEnabled() && graphic->raycastTarget() &&
        frame.Contains(point)) {
        return graphic;
    }
    return nullptr;
}

}  // namespace

UiTree::Parts UiTree::PartsOf(const GameObject& object) {
    if (RectTransform* rect = RectTransform::Of(object)) {
        return {rect, rect->graphic(), rect->canvasGroup(), rect->ownCanvas()};
    }
    // There are no links to read without a rectangle, so each part is searched by type.
    return {nullptr, object.GetComponent<Graphic>(), object.GetComponent<CanvasGroup>(),
            object.GetComponent<Canvas>()};
}

Canvas* UiTree::RootCanvasOn(const GameObject& object) {
    Canvas* canvas = PartsOf(object).canvas;
    return canvas != nullptr && canvas->isRootCanvas() ? canvas : nullptr;
}

UiFrame UiTree::FrameOf(const GameObject& object) {
    const Parts parts = PartsOf(object);
    // Ends the recursion: whatever lies above a root canvas, and the canvas's own anchors, do not
    // affect its frame.
    if (parts.canvas != nullptr && parts.canvas->isRootCanvas()) {
        return parts.canvas->RootFrame();
    }
    const UiFrame parent = object.parent() != nullptr ? FrameOf(*object.parent()) : UiFrame{};
    return parts.rect != nullptr ? parts.rect->ChildFrame(parent) : parent;
}

UiTree::GroupState UiTree::GroupStateOf(const GameObject& object) {
    GroupState state;
    for (const GameObject* at = &object; at != nullptr; at = at->parent()) {
        const CanvasGroup* group = PartsOf(*at).group;
        if (group != nullptr && group->enabled()) {
            // Two nested groups at 0.5 give 0.25, and a single group that switches a flag off does
            // so for everything under it.
            state.alpha *= group->alpha();
            state.interactable = state.interactable && group->interactable();
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts();
        }
    }
    return state;
}

Graphic* UiTree::HitTest(const Canvas& canvas, Vector2 point) {
    const GameObject& root = canvas.gameObject();
    if (!root.activeInHierarchy()) {
        return nullptr;
    }
    return HitObject(root, PartsOf(root), canvas.RootFrame(), point);
}

}  // namespace vorlix
