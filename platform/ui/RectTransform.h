#pragma once

#include <cstddef>

#include "platform/engine/Component.h"
#include "platform/base/Vector2.h"
#include "platform/render/Rect.h"
#include "platform/ui/UiFrame.h"
#include "platform/ui/UiLink.h"

namespace vorlix {

class Canvas;
class CanvasGroup;
class Graphic;

// The rectangle of a UI element, laid out inside its parent's rectangle. Units are canvas
// units with y growing upward.
//
// The anchors (fractions of the parent's rectangle) give a reference area; `sizeDelta` is
// what the element's size adds to the area between its anchors (equal anchors: the size
// itself). The pivot (a fraction of the element's own rectangle) sits `anchoredPosition`
// away from the point of the reference area that the pivot names; it is the point the
// element turns and scales about. Local scale and rotation (degrees, counter-clockwise on
// screen) apply to the element and everything under it. Drawing order follows the object's
// place among its siblings: later ones on top. Moving to another parent keeps these local
// values.
class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 anchorMin() const { return mAnchorMin; }
    void setAnchorMin(Vector2 anchor) { mAnchorMin = anchor; }
    Vector2 anchorMax() const { return mAnchorMax; }
    void setAnchorMax(Vector2 anchor) { mAnchorMax = anchor; }
    void SetAnchors(Vector2 min, Vector2 max) {
        mAnchorMin = min;
        mAnchorMax = max;
    }
    // Both anchors at the parent's corners, no margin: fills the parent.
    void Stretch();
    Vector2 pivot() const { return mPivot; }
    void setPivot(Vector2 pivot) { mPivot = pivot; }
    Vector2 anchoredPosition() const { return mAnchoredPosition; }
    void setAnchoredPosition(Vector2 position) { mAnchoredPosition = position; }
    Vector2 sizeDelta() const { return mSizeDelta; }
    void setSizeDelta(Vector2 delta) { mSizeDelta = delta; }
    Vector2 localScale() const { return mLocalScale; }
    void setLocalScale(Vector2 scale) { mLocalScale = scale; }
    void setLocalScale(float scale) { mLocalScale = {scale, scale}; }
    float rotation() const { return mRotation; }
    void setRotation(float degreesCounterClockwise) { mRotation = degreesCounterClockwise; }

    // The element's size in canvas units, in its parent as it is now.
    Vector2 size() const;
    // Sets sizeDelta so that the element has this size between its current anchors.
    void setSize(Vector2 size);
    // The element's rectangle relative to its pivot, in its own units (before its scale).
    Rect rect() const;

    // Where the element is on screen now (computed from its ancestors; cheap but not free).
    UiFrame frame() const;
    // The axis-aligned bounds of the element in output pixels, y up, origin bottom left.
    Rect screenRect() const;
    // The same bounds in canvas units: output pixels divided by the canvas scale factor.
    Rect worldRect() const;
    // The pivot's position in output pixels, y up.
    Vector2 screenPosition() const { return frame().origin; }
    // Whether a point (output pixels, y up) lies on the element's turned rectangle.
    bool ContainsScreenPoint(Vector2 point) const { return frame().Contains(point); }

    // Places the element inside a parent frame (what the layout of one level does).
    UiFrame ChildFrame(const UiFrame& parent) const;

    // The root canvas above (or on) this element; none outside a canvas.
    Canvas* canvas() const;

    // Sibling order (drawing and hit-testing order) is the object's.
    std::size_t siblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // Moves the element under `parent` (none: the scene root), keeping its local values.
    void SetParent(RectTransform* parent);
    RectTransform* parentRect() const;

    // The UI parts on the same object, linked as they are created.
    Graphic* graphic() const { return mGraphic.get(); }
    CanvasGroup* canvasGroup() const { return mGroup.get(); }
    Canvas* ownCanvas() const { return mCanvas.get(); }

    // The element's rectangle on `object`, found without a search by type.
    static RectTransform* Of(const GameObject& object);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    friend class Graphic;
    friend class CanvasGroup;
    friend class Canvas;

    Vector2 mAnchorMin{0.5f, 0.5f};
    Vector2 mAnchorMax{0.5f, 0.5f};
    Vector2 mPivot{0.5f, 0.5f};
    Vector2 mAnchoredPosition;
    Vector2 mSizeDelta{100.0f, 100.0f};
    Vector2 mLocalScale{1.0f, 1.0f};
    float mRotation = 0.0f;

    UiLink<Graphic> mGraphic;
    UiLink<CanvasGroup> mGroup;
    UiLink<Canvas> mCanvas;
};

}  // namespace vorlix
