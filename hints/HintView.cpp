/*
 * Shows one hint arrow in a given state by setting its colour, scale, sprite and rotation.
 * Initialize supplies the base colour from which Animate derives the targets of every state but
 * Incorrect. Animate then applies them at once or hands them to the AnimateState coroutine, which
 * blends toward them frame by frame. The image and rectangle are cached by LookUp, and either may
 * be absent, in which case its part is skipped.
 */
#include "hints/HintView.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace vorlix {

// The base colour and state are not copied either: a copy starts white and Hidden until it is
// initialized and animated.
HintView::HintView(const HintView& other)
    : Component(other),
      mDuration(other.mDuration),
      mIncorrectColor(other.mIncorrectColor),
      mNormalSprite(other.mNormalSprite),
      mIncorrectSprite(other.mIncorrectSprite) {}

void HintView::OnCreated() {
    LookUp();
}

// Runs again from Initialize and Animate, so a reference still empty after creation gets another
// chance.
void HintView::LookUp() {
    if (!mRectTransform) {
        mRectTransform = RectTransform::Of(gameObject());
    }
    if (!mImage) {
        mImage = GetComponent<Image>();
    }
}

void HintView::Initialize(const Color& baseColor) {
    LookUp();
    mBaseColor = baseColor;
    if (Image* image = mImage.get()) {
        image->setColor(baseColor);
    }
}

void HintView::Animate(HintState toState, bool immediate) {
    LookUp();
    // Hidden, Inactive and Active replace only the alpha, so the level's hue stays; Incorrect
    // replaces the whole colour.
    Color targetColor = mBaseColor;
    float targetScale = 1.0f;
    switch (toState) {
        case HintState::Hidden:
            targetColor.a = 0.0f;
            break;
        case HintState::Inactive:
            targetColor.a = INACTIVE_ALPHA;
            break;
        case HintState::Active:
            targetColor.a = 1.0f;
            targetScale = ENLARGED_SCALE;
            break;
        case HintState::Incorrect:
            targetColor = mIncorrectColor;
            targetScale = ENLARGED_SCALE;
            break;
    }

    Image* image = mImage.get();
    RectTransform* rect = mRectTransform.get();
    if (immediate || !isActiveAndEnabled() || toState == mCurrentState) {
        // A change still running would otherwise overwrite this one when it ends.
        if (immediate) {
            StopAllTasks();
        }
        if (image != nullptr) {
            image->setColor(targetColor);
        }
        if (rect != nullptr) {
            rect->setLocalScale(targetScale);
        }
    } else {
        StartTask(AnimateState(targetColor, targetScale));
    }

    if (toState == HintState::Incorrect) {
        if (image != nullptr) {
            image->setSprite(mIncorrectSprite);
        }
        // The mark is drawn upright whatever way the arrow pointed; leaving the state keeps
        // this turn, the factory turns a reused arrow again.
        if (rect != nullptr) {
            rect->setRotation(rect->rotation() - rect->frame().rotation);
        }
    } else if (image != nullptr) {
        image->setSprite(mNormalSprite);
    }
    mCurrentState = toState;
}

// The targets are taken by value because the coroutine outlives the Animate call whose locals they
// come from.
Task HintView::AnimateState(Color targetColor, float targetScale) {
    const double start = time().gameTime();
    const Color startColor = mImage ? mImage->color() : targetColor;
    const float startScale = mRectTransform ? mRectTransform->localScale().x : targetScale;
    float t = 0.0f;
    while (t < 1.0f) {
        const float k = std::min(t, 1.0f);
        // The pointers are fetched anew each frame instead of being held across the suspension.
        if (Image* image = mImage.get()) {
            image->setColor(Color::Lerp(startColor, targetColor, k));
        }
        if (RectTransform* rect = mRectTransform.get()) {
            rect->setLocalScale(startScale + (targetScale - startScale) * k);
        }
        // With a duration of 0.15 and 0.075 seconds elapsed, t is 0.5, so a scale going from 1 to
        // 1.3 shows 1.15. A duration of zero or less skips the division and ends the blend after
        // one frame.
        t = mDuration > 0.0f ? static_cast<float>((time().gameTime() - start) / mDuration) : 1.0f;
        co_await NextFrame{};
    }
    // The loop exits without drawing t at 1 or above, so the exact targets are set here.
    if (Image* image = mImage.get()) {
        image->setColor(targetColor);
    }
    if (RectTransform* rect = mRectTransform.get()) {
        rect->setLocalScale(targetScale);
    }
}

}  // namespace vorlix
