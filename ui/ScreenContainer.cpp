#include "ui/ScreenContainer.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenAnimator.h"
#include "screen/ScreenView.h"

namespace vorlix {

// A copy shows nothing yet and finds its own animator.
ScreenContainer::ScreenContainer(const ScreenContainer& other)
    : SingletonBehaviour<ScreenContainer>(other), mContainerTransform(other.mContainerTransform) {}

void ScreenContainer::OnCreated() {
    mScreenAnimator = GetComponent<ScreenAnimator>();
    if (ScreenAnimator* animator = mScreenAnimator.get()) {
        animator->OnAnimationComplete.Add(this, &ScreenContainer::OnAnimationComplete);
    } else {
        Log::Error("ScreenContainer: no ScreenAnimator on " + gameObject().name());
    }
}

void ScreenContainer::OnDestroyed() {
    if (ScreenAnimator* animator = mScreenAnimator.get()) {
        animator->OnAnimationComplete.Remove(this, &ScreenContainer::OnAnimationComplete);
    }
}

bool ScreenContainer::isAnimating() const {
    const ScreenAnimator* animator = mScreenAnimator.get();
    return mIsAnimating && animator != nullptr && animator->animating();
}

void ScreenContainer::ShowScreen(ScreenView& screen) {
    if (isAnimating()) {
        Log::Warning("Unable to switch screens during animation. Destroying screen.");
        screen.DestroyScreen();
        return;
    }
    mIsAnimating = true;
    // Showing the screen already on show again must not destroy it under the fold.
    Ref<ScreenView> prevScreen = mCurrentScreen == &screen ? Ref<ScreenView>() : mCurrentScreen;
    mCurrentScreen = &screen;

    RectTransform* rect = screen.rectTransform();
    if (RectTransform* container = mContainerTransform.get(); rect != nullptr && container) {
        rect->SetParent(container);
    } else {
        Log::Warning("ScreenContainer: no container rectangle; the screen stays where it is");
    }

    mShowing = true;
    if (ScreenAnimator* animator = mScreenAnimator.get()) {
        animator->Animate(screen, prevScreen.get());
    } else {
        // Without an animator there is no transition: swap at once rather than stay busy.
        if (ScreenView* previous = prevScreen.get()) {
            previous->DestroyScreen();
        }
        mIsAnimating = false;
        mCompletedWhileShowing = true;
    }
    mShowing = false;
    OnShowScreen.Raise(screen);
    // A transition that could not run ends after it was announced, as any other does.
    if (std::exchange(mCompletedWhileShowing, false)) {
        OnShowAnimationComplete.Raise();
    }
}

void ScreenContainer::OnAnimationComplete() {
    mIsAnimating = false;
    if (mShowing) {
        mCompletedWhileShowing = true;
        return;
    }
    OnShowAnimationComplete.Raise();
}

}  // namespace vorlix
