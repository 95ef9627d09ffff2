/*
 * Guards the animator with the painted flag. The first paint sets the flag and starts the
 * animation; from then on further paints, previews and preview resets are ignored. Only a full
 * reset makes the cell paintable again.
 */
#include "board/EmptyFieldView.h"

#include "platform/engine/GameObject.h"
#include "platform/base/Log.h"

namespace vorlix {

void EmptyFieldView::OnCreated() {
    mAnimator = GetComponent<EmptyFieldAnimator>();
    if (!mAnimator) {
        Log::Error("EmptyFieldView: no EmptyFieldAnimator on " + gameObject().name());
    }
}

void EmptyFieldView::Fill(Coords direction, const ColorConfig& colorConfig,
                          std::int32_t movableID) {
    if (mFilled) {
        return;
    }
    // Set before the animator is asked, so the cell counts as painted even without one.
    mFilled = true;
    if (EmptyFieldAnimator* animator = mAnimator.get()) {
        animator->Fill(direction, colorConfig, movableID);
    }
}

bool EmptyFieldView::MockFill(Coords direction, const ColorConfig& colorConfig,
                              std::int32_t movableID, float fill) {
    if (mFilled) {
        return false;
    }
    if (EmptyFieldAnimator* animator = mAnimator.get()) {
        animator->MockFill(direction, colorConfig, movableID, fill);
    }
    return true;
}

void EmptyFieldView::ResetFill() {
    // Clearing a preview must not wipe a cell that has really been painted.
    if (mFilled) {
        return;
    }
    if (EmptyFieldAnimator* animator = mAnimator.get()) {
        animator->ResetFill();
    }
}

void EmptyFieldView::Reset() {
    FieldView::Reset();
    if (EmptyFieldAnimator* animator = mAnimator.get()) {
        animator->Reset();
    }
}

}  // namespace vorlix
