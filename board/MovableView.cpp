/*
 * Keeps a block's cell, colour and alpha, and passes each change on to the image, rectangle or
 * animator on its object. OnCreated finds the components, Initialize snaps the block to a cell,
 * and Move hands later cells to the animator.
 */
#include "board/MovableView.h"

#include "board/MovableAnimator.h"
#include "board/ViewConfig.h"
#include "platform/engine/GameObject.h"
#include "platform/base/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void MovableView::OnCreated() {
    if (!mImage) {
        mImage = GetComponent<Image>();
    }
    mAnimator = GetComponent<MovableAnimator>();
    if (!mAnimator) {
        Log::Error("MovableView: no MovableAnimator on " + gameObject().name());
    }
}

void MovableView::Initialize(Coords position) {
    mPosition = position;
    if (RectTransform* rect = rectTransform()) {
        // Cell (2, 3) lands at (260, 390) with 130-unit tiles.
        rect->setAnchoredPosition(position * ViewConfig::TILE_SIZE);
    }
    if (MovableAnimator* animator = mAnimator.get()) {
        animator->Initialize();
    }
}

void MovableView::Move(Coords position) {
    if (MovableAnimator* animator = mAnimator.get()) {
        animator->setTargetPosition(MovableAnimator::GetPositionFromCoords(position));
    }
    // The logical cell changes at once, while the picture may still be on its way.
    mPosition = position;
}

void MovableView::setColor(const Color& color) {
    mColor = color.WithAlpha(mAlpha);
    ApplyColor();
}

void MovableView::setAlpha(float alpha) {
    mAlpha = alpha;
    // Both copies of the alpha change together, because setColor rebuilds mColor from mAlpha.
    mColor.a = alpha;
    ApplyColor();
}

void MovableView::ApplyColor() {
    if (Image* image = mImage.get()) {
        image->setColor(mColor);
    }
}

RectTransform* MovableView::rectTransform() {
    if (!mRectTransform) {
        mRectTransform = RectTransform::Of(gameObject());
    }
    return mRectTransform.get();
}

}  // namespace vorlix
