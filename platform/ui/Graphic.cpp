/*
 * Ties a graphic to its object's RectTransform and combines its colour, button tint and renderer
 * alpha into the colour drawn.
 */
#include "platform/ui/Graphic.h"

#include "platform/engine/GameObject.h"
#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

Color Graphic::DrawColor(bool groupsInteractable) const {
    Color color = mColor;
    if (const Button* button = mTintedBy.get()) {
        color = color * button->Tint(groupsInteractable);
    }
    color.a *= mRendererAlpha;
    return color;
}

void Graphic::OnCreated() {
    RectTransform* rect = RectTransform::Of(gameObject());
    if (rect == nullptr) {
        return;
    }
    if (rect->mGraphic && rect->mGraphic.get() != this) {
        Log::Warning("\"" + gameObject().name() + "\" has more than one graphic; only the first " +
                     "is drawn");
        // mRect stays unset for the extra graphic, so its rectTransform() is null.
        return;
    }
    rect->mGraphic = this;
    mRect = rect;
}

void Graphic::OnDestroyed() {
    // Only the registered graphic clears the slot; an extra one must not unlink the first.
    if (mRect && mRect->mGraphic.get() == this) {
        mRect->mGraphic = nullptr;
    }
    mRect = nullptr;
    mTintedBy = nullptr;
}

}  // namespace vorlix
