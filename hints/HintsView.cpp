/*
 * Lays out a row of borrowed arrows and moves their container so that the current arrow stays in
 * one spot. Initialize swaps in a new list; Show, Hide and AnimateMove change the state and call
 * Refresh, which derives the container's position, its alpha and every arrow's look from that
 * state. Refresh either applies the targets at once or starts a Slide, after stopping the one
 * before it.
 */
#include "hints/HintsView.h"

#include <algorithm>
#include <utility>

#include "hints/HintPool.h"
#include "ui/Sine.h"

namespace vorlix {

HintsView::HintsView(const HintsView& other)
    : Component(other),
      mContainer(other.mContainer),
      mContainerCanvasGroup(other.mContainerCanvasGroup),
      mDuration(other.mDuration),
      mRange(other.mRange) {}

void HintsView::Initialize(std::vector<Ref<HintReusable>> hints) {
    if (!mHints.empty()) {
        HintPool& pool = HintPool::Instance();
        for (const Ref<HintReusable>& hint : mHints) {
            if (HintReusable* old = hint.get()) {
                pool.ReleaseInstance(*old);
            }
        }
    }
    mHints.clear();
    // The emptied list still has its room and becomes the spare unless the present spare has more.
    // After TakeSpareList the spare normally has none, so the two lists trade places: the old
    // shown list waits here while the one taken comes back as `hints`.
    if (mHints.capacity() >= mSpareHints.capacity()) {
        mSpareHints = std::move(mHints);
    }
    mHints = std::move(hints);
    mCurrentHint = 0;
    mIsCorrect = true;
    mIsVisible = false;

    RectTransform* container = mContainer.get();
    if (container != nullptr) {
        container->setAnchoredPosition({});
    }
    // The engine has no row layout: the arrows are placed one arrow width apart here.
    float width = 0.0f;
    for (std::size_t i = 0; i < mHints.size(); ++i) {
        RectTransform* rect = mHints[i] ? mHints[i]->rectTransform() : nullptr;
        if (rect == nullptr) {
            continue;
        }
        if (container != nullptr) {
            rect->SetParent(container);
        }
        if (i == 0) {
            width = rect->size().x;
        }
        // With arrows 80 wide they stand at 0, 80, 160 and so on; the first arrow's width counts
        // for the whole row.
        rect->setAnchoredPosition({width * static_cast<float>(i), 0.0f});
    }
    Refresh(true);
}

void HintsView::Show() {
    mIsVisible = true;
    Refresh(false);
}

void HintsView::Hide() {
    mIsVisible = false;
    Refresh(false);
}

void HintsView::AnimateMove(bool isCorrect) {
    mIsCorrect = isCorrect;
    if (isCorrect) {
        // A wrong move leaves the index alone, so StateOf marks the arrow that was expected as
        // Incorrect.
        ++mCurrentHint;
    }
    Refresh(false);
}

// With a range of 2 and the current arrow 3, arrows 1, 2, 4 and 5 are Inactive, 0 and those from 6
// on are Hidden. Once the whole solution has been followed the current index equals the number of
// arrows, and none is Active.
HintState HintsView::StateOf(std::int32_t index) const {
    if (index == mCurrentHint) {
        return mIsCorrect ? HintState::Active : HintState::Incorrect;
    }
    if (index >= mCurrentHint - mRange && index <= mCurrentHint + mRange) {
        return HintState::Inactive;
    }
    return HintState::Hidden;
}

void HintsView::Refresh(bool immediate) {
    Vector2 targetPosition;
    if (!mHints.empty() && mHints.front()) {
        if (RectTransform* first = mHints.front()->rectTransform()) {
            // Cancels the current arrow's own offset: with arrows 80 wide, arrow 3 stands at 240
            // and the container goes to -240, which puts that arrow at 0.
            targetPosition = {-first->size().x * static_cast<float>(mCurrentHint), 0.0f};
        }
    }
    const float targetAlpha = mIsVisible ? 1.0f : 0.0f;

    if (immediate || !isActiveAndEnabled()) {
        // A slide still running would otherwise put back its own, older targets when it ends.
        if (immediate) {
            StopAllTasks();
        }
        if (RectTransform* container = mContainer.get()) {
            container->setAnchoredPosition(targetPosition);
        }
        if (CanvasGroup* group = mContainerCanvasGroup.get()) {
            group->setAlpha(targetAlpha);
        }
    } else {
        // From where the running slide has got to: two would fight over the strip.
        StopAllTasks();
        StartTask(Slide(targetPosition, targetAlpha));
    }

    for (std::size_t i = 0; i < mHints.size(); ++i) {
        if (HintReusable* hint = mHints[i].get()) {
            if (HintView* view = hint->hintView()) {
                view->Animate(StateOf(static_cast<std::int32_t>(i)), immediate);
            }
        }
    }
}

Task HintsView::Slide(Vector2 targetPosition, float targetAlpha) {
    // Real time: the strip keeps sliding when the game clock is slowed or stopped.
    const double start = time().realTime();
    // A missing container or group starts at its target, so the sums below stay harmless.
    const Vector2 startPosition = mContainer ? mContainer->anchoredPosition() : targetPosition;
    const float startAlpha = mContainerCanvasGroup ? mContainerCanvasGroup->alpha() : targetAlpha;
    float t = 0.0f;
    while (t < 1.0f) {
        // Fetched anew on each pass, since other code runs between frames.
        if (RectTransform* container = mContainer.get()) {
            container->setAnchoredPosition(startPosition +
                                           (targetPosition - startPosition) * Sine::easeOut(t));
        }
        if (CanvasGroup* group = mContainerCanvasGroup.get()) {
            group->setAlpha(startAlpha + (targetAlpha - startAlpha) * std::min(t, 1.0f));
        }
        // A duration of zero or less ends the loop after a single pass and avoids the division.
        t = mDuration > 0.0f ? static_cast<float>((time().realTime() - start) / mDuration) : 1.0f;
        co_await NextFrame{};
    }
    // The loop stops as soon as t reaches 1 without drawing that value, so the exact targets are
    // written here.
    if (RectTransform* container = mContainer.get()) {
        container->setAnchoredPosition(targetPosition);
    }
    if (CanvasGroup* group = mContainerCanvasGroup.get()) {
        group->setAlpha(targetAlpha);
    }
}

}  // namespace vorlix
