/*
 * Links a group to its object's RectTransform, where the first group keeps the slot and only that
 * group clears it.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void CanvasGroup::setAlpha(float alpha) {
    // std::clamp returns NaN unchanged, so NaN is made 0 first.
    mAlpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::OnCreated() {
    if (RectTransform* rect = RectTransform::Of(gameObject()); rect && !rect->mGroup) {
        rect->mGroup = this;
    }
}

void CanvasGroup::OnDestroyed() {
    if (RectTransform* rect = RectTransform::Of(gameObject()); rect && rect->mGroup.get() == this) {
        rect->mGroup = nullptr;
    }
}

}  // namespace vorlix
