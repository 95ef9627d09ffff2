/*
 * Switches a pooled view's whole game object on or off, and looks up its rectangle once, then
 * keeps it.
 */
#include "board/Reusable.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void Reusable::Activate() {
    gameObject().SetActive(true);
}

void Reusable::Deactivate() {
    gameObject().SetActive(false);
}

RectTransform* Reusable::Transform() {
    if (!mTransform) {
        mTransform = RectTransform::Of(gameObject());
    }
    return mTransform.get();
}

}  // namespace vorlix
