#pragma once

#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Transient.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenAnimator.h"
#include "screen/ScreenView.h"

namespace vorlix {

// Holds the screen on show and swaps in new ones under the fold transition; while a swap
// runs it takes no other screen.
class ScreenContainer : public SingletonBehaviour<ScreenContainer> {
public:
    ScreenContainer() = default;
    ScreenContainer(const ScreenContainer& other);

    // The parent rectangle of the shown screens.
    RectTransform* containerTransform() const { return mContainerTransform.get(); }
    void setContainerTransform(RectTransform* rect) { mContainerTransform = rect; }

    ScreenView* currentScreen() const { return mCurrentScreen.get(); }
    // From the start of a swap until its transition is over (or was cut off because the
    // animator's object became inactive: the container must not stay busy for ever).
    bool isAnimating() const;

    // Swaps `screen` in. During a swap the screen is refused and destroyed.
    void ShowScreen(ScreenView& screen);

    // Handler of the animator's OnAnimationComplete.
    void OnAnimationComplete();

    // A swap started; the argument is the incoming screen.
    Transient<Event<ScreenView&>> OnShowScreen;
    // The transition of a swap is over.
    Transient<Event<>> OnShowAnimationComplete;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    Ref<RectTransform> mContainerTransform;
    Ref<ScreenAnimator> mScreenAnimator;
    Ref<ScreenView> mCurrentScreen;
    bool mIsAnimating = false;
    bool mShowing = false;
    bool mCompletedWhileShowing = false;
};

}  // namespace vorlix
