/*
 * Turns pointer events into press and click events and picks the tint for the button's state.
 * Button and graphic refer to each other: mTarget names the graphic, and its mTintedBy points back
 * once the button is created. Alpha and raycast settings pass through to that graphic.
 */
#include "platform/ui/Button.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/UiTree.h"

namespace vorlix {

void Button::setInteractable(bool interactable) {
    mInteractable = interactable;
    if (!interactable) {
        // Drops a press in progress, so switching back on does not bring back the pressed tint.
        mPressed = false;
    }
}

bool Button::IsInteractable() const {
    return mInteractable && isActiveAndEnabled() && UiTree::GroupStateOf(gameObject()).interactable;
}

void Button::setTargetGraphic(Graphic* graphic) {
    // Clears the link only while it is still this button's; another button may have taken over the
    // graphic.
    if (Graphic* old = mTarget.get(); old != nullptr && old->mTintedBy.get() == this) {
        old->mTintedBy = nullptr;
    }
    mTarget = graphic;
    // Before creation only the reference is stored; OnCreated makes the link.
    if (created()) {
        Link(graphic);
    }
}

float Button::alpha() const {
    const Graphic* graphic = mTarget.get();
    return graphic != nullptr ? graphic->rendererAlpha() : 0.0f;
}

void Button::setAlpha(float alpha) {
    if (Graphic* graphic = mTarget.get()) {
        graphic->setRendererAlpha(alpha);
    }
}

bool Button::raycastTarget() const {
    const Graphic* graphic = mTarget.get();
    return graphic != nullptr && graphic->raycastTarget();
}

void Button::setRaycastTarget(bool on) {
    if (Graphic* graphic = mTarget.get()) {
        graphic->setRaycastTarget(on);
    }
}

Color Button::Tint(bool groupsInteractable) const {
    // Disabled wins over pressed, since a group can turn non-interactable while mPressed is still
    // true.
    if (!mInteractable || !groupsInteractable) {
        return DISABLED_TINT;
    }
    return mPressed ? PRESSED_TINT : NORMAL_TINT;
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) {
        return;
    }
    mPressed = true;
    OnPress.Raise();
}

void Button::OnPointerUp(PointerEventData&) {
    mPressed = false;
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) {
        return;
    }
    OnClick.Raise();
}

void Button::OnCreated() {
    if (!mTarget) {
        mTarget = gameObject().GetComponent<Graphic>();
    }
    Link(mTarget.get());
}

void Button::OnDeactivated() {
    mPressed = false;
}

void Button::OnDestroyed() {
    if (Graphic* graphic = mTarget.get(); graphic != nullptr && graphic->mTintedBy.get() == this) {
        graphic->mTintedBy = nullptr;
    }
}

void Button::Link(Graphic* graphic) {
    if (graphic != nullptr) {
        graphic->mTintedBy = this;
    }
}

}  // namespace vorlix
