/*
 * Places a UI element on screen from its anchors, pivot, offset, size, scale and turn. No frame is
 * stored here: the size and bounds queries ask UiTree for the frame afresh, and UiTree climbs to
 * the root canvas and applies ChildFrame once for each rectangle on the way back down. Sibling
 * order and parenting are passed on to the game object. The links to the graphic, group and canvas
 * on the same object are what UiTree reads instead of searching by type, so OnCreated and
 * OnDestroyed have to keep them right.
 */
#include "platform/ui/RectTransform.h"

#include <typeinfo>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiTree.h"

namespace vorlix {

void RectTransform::Stretch() {
    mAnchorMin = {0.0f, 0.0f};
    mAnchorMax = {1.0f, 1.0f};
    mSizeDelta = {0.0f, 0.0f};
    mAnchoredPosition = {0.0f, 0.0f};
}

UiFrame RectTransform::frame() const {
    return UiTree::FrameOf(gameObject());
}

Vector2 RectTransform::size() const {
    return frame().rect.Size();
}

Rect RectTransform::rect() const {
    return frame().rect;
}

// Reverses the size step of ChildFrame, where size is anchor span plus sizeDelta. With anchors at
// 0 and 1 in a parent 800 wide, a width of 700 stores -100; with equal anchors the span is 0 and
// the size itself is stored. The parent's size is read now, so when the anchors differ a later
// resize of the parent changes the element too.
void RectTransform::setSize(Vector2 size) {
    const GameObject* parent = gameObject().parent();
    // A root canvas gets its frame from the canvas and not from a parent, so its span counts as
    // zero.
    const Vector2 parentSize = UiTree::RootCanvasOn(gameObject()) != nullptr || parent == nullptr
                                   ? Vector2{}
                                   : UiTree::FrameOf(*parent).rect.Size();
    const Vector2 span{(mAnchorMax.x - mAnchorMin.x) * parentSize.x,
                       (mAnchorMax.y - mAnchorMin.y) * parentSize.y};
    mSizeDelta = size - span;
}

Rect RectTransform::screenRect() const {
    return frame().ScreenBounds();
}

Rect RectTransform::worldRect() const {
    const Rect pixels = screenRect();
    const Canvas* root = canvas();
    const float scale = root != nullptr ? root->scaleFactor() : 1.0f;
    return {pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
}

UiFrame RectTransform::ChildFrame(const UiFrame& parent) const {
    const Rect& area = parent.rect;
    const Vector2 low{area.x + mAnchorMin.x * area.width, area.y + mAnchorMin.y * area.height};
    const Vector2 high{area.x + mAnchorMax.x * area.width, area.y + mAnchorMax.y * area.height};
    const Vector2 span = high - low;
    const Vector2 size = span + mSizeDelta;
    const Vector2 pivotAt{low.x + span.x * mPivot.x + mAnchoredPosition.x,
                          low.y + span.y * mPivot.y + mAnchoredPosition.y};
    UiFrame frame;
    // The parent's scale and turn move the pivot, while the element's own do not: they only act
    // about it.
    frame.origin = parent.ToScreen(pivotAt);
    frame.scale = {parent.scale.x * mLocalScale.x, parent.scale.y * mLocalScale.y};
    // Without a turn of its own the element reuses the parent's sine and cosine instead of
    // computing them again.
    if (mRotation == 0.0f) {
        frame.rotation = parent.rotation;
        frame.cosine = parent.cosine;
        frame.sine = parent.sine;
    } else {
        frame.SetRotation(parent.rotation + mRotation);
    }
    // The pivot is the zero point: a width of 200 with pivot 0.25 runs from -50 to 150.
    frame.rect = {-mPivot.x * size.x, -mPivot.y * size.y, size.x, size.y};
    return frame;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const GameObject* object = &gameObject(); object != nullptr; object = object->parent()) {
        if (Canvas* own = UiTree::PartsOf(*object).canvas) {
            // No early exit: the last canvas met on the way up is the outermost one.
            found = own;
        }
    }
    return found;
}

std::size_t RectTransform::siblingIndex() const {
    return gameObject().siblingIndex();
}
void RectTransform::SetSiblingIndex(std::size_t index) {
    gameObject().SetSiblingIndex(index);
}
void RectTransform::SetAsFirstSibling() {
    gameObject().SetAsFirstSibling();
}
void RectTransform::SetAsLastSibling() {
    gameObject().SetAsLastSibling();
}

void RectTransform::SetParent(RectTransform* parent) {
    gameObject().SetParent(parent != nullptr ? &parent->gameObject() : nullptr);
}

RectTransform* RectTransform::parentRect() const {
    const GameObject* parent = gameObject().parent();
    return parent != nullptr ? Of(*parent) : nullptr;
}

RectTransform* RectTransform::Of(const GameObject& object) {
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& component = object.component(i);
        // An exact type match is enough because the class is final, and it makes the static_cast
        // valid.
        if (typeid(component) == typeid(RectTransform)) {
            return static_cast<RectTransform*>(&component);
        }
    }
    return nullptr;
}

void RectTransform::OnCreated() {
    const GameObject& object = gameObject();
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& component = object.component(i);
        // The first component of each kind wins, and a link that is already set is kept. The
        // graphic also gets its pointer back to this rectangle.
        if (auto* graphic = dynamic_cast<Graphic*>(&component); graphic && !mGraphic) {
            mGraphic = graphic;
            graphic->mRect = this;
        } else if (auto* group = dynamic_cast<CanvasGroup*>(&component); group && !mGroup) {
            mGroup = group;
        } else if (auto* canvas = dynamic_cast<Canvas*>(&component); canvas && !mCanvas) {
            mCanvas = canvas;
        }
    }
}

void RectTransform::OnDestroyed() {
    // The graphic's pointer back is cleared while the link still leads to it, or it would point at
    // a destroyed rectangle.
    if (mGraphic) {
        mGraphic->mRect = nullptr;
    }
    mGraphic = nullptr;
    mGroup = nullptr;
    mCanvas = nullptr;
}

}  // namespace vorlix
