/*
 * Finds the fold's own rectangle and sets one alpha on both halves.
 */
#include "ui/Fold.h"

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

RectTransform* Fold::cachedTransform() {
    // A lookup that found nothing is repeated on the next call.
    if (!mTransform) {
        mTransform = GetComponent<RectTransform>();
    }
    return mTransform.get();
}

void Fold::SetAlpha(float alpha) {
    for (Image* half : {mOldHalf.get(), mNewHalf.get()}) {
        if (half != nullptr) {
            half->setColorAlpha(alpha);
        }
    }
}

}  // namespace vorlix
