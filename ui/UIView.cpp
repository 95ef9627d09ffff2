/*
 * Drives the HUD's look: a menu fade that runs frame by frame, a win animation that runs as a
 * task, and setters that pass values to the scene's parts. setMenuVisible only sets a target
 * alpha, which OnFrame then approaches. Win starts the task, which reports its end through
 * OnWinAnimationComplete, and ResetWin puts the buttons and icon back for the next level. Parts
 * are checked for null at each use, so a missing one is skipped.
 */
#include "ui/UIView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Time.h"
#include "ui/Sine.h"

namespace vorlix {

namespace {

// The fade stops this close to its target.
constexpr float FADE_EPSILON = 0.01f;
// The fraction of the remaining gap a fade closes per second.
constexpr float FADE_RATE = 10.0f;

}  // namespace

// The copy takes the scene's parts; the menu and win state start afresh.
UIView::UIView(const UIView& other)
    : Component(other),
      mPlatform(other.mPlatform),
      mUiGroup(other.mUiGroup),
      mGraphicsToColor(other.mGraphicsToColor),
      mLevelButtons(other.mLevelButtons),
      mLevelBtnsGroup(other.mLevelBtnsGroup),
      mSoundToggle(other.mSoundToggle),
      mWinIcon(other.mWinIcon),
      mShareBtn(other.mShareBtn),
      mPlayGamesToggle(other.mPlayGamesToggle),
      mRestartBtn(other.mRestartBtn),
      mHintsBtn(other.mHintsBtn) {}

void UIView::OnCreated() {
    // An iOS-only view leaves its object; the rest of the set-up still runs, as the removal
    // only takes effect at the end of the frame.
    if (mPlatform == Platform::ios) {
        engine().Destroy(*this);
    }
    // A missing part is logged but does not stop the set-up. The sign-in toggle is left out of the
    // check because it is optional.
    if (!mUiGroup || !mLevelBtnsGroup || !mLevelButtons || !mSoundToggle || !mWinIcon ||
        !mShareBtn || !mRestartBtn || !mHintsBtn) {
        Log::Error("UIView: a part of the HUD is missing on " + gameObject().name());
    }
    ListenToLevelButtons(true);
}

// Unsubscribes so that the selector does not keep a handler on a destroyed view.
void UIView::OnDestroyed() {
    ListenToLevelButtons(false);
}

void UIView::OnFrame() {
    CanvasGroup* group = mUiGroup.get();
    if (group == nullptr) {
        return;
    }
    float alpha = group->alpha();
    // The fade rests within FADE_EPSILON of the target and does not snap to it, so a hidden menu
    // may keep an alpha of up to 0.01.
    if (std::fabs(alpha - mAlpha) <= FADE_EPSILON) {
        return;
    }
    // With the target at 1 and frames of 0.02 s, each step closes a fifth of the gap: 0, 0.2,
    // 0.36. The cap at 1 makes a frame longer than 0.1 s land on the target instead of
    // overshooting it.
    alpha += (mAlpha - alpha) * std::min(1.0f, FADE_RATE * time().elapsed());
    group->setAlpha(alpha);
    if (CanvasGroup* selector = mLevelBtnsGroup.get()) {
        selector->setAlpha(alpha);
    }
}

// Input switches at once while the alpha follows over later frames, so a menu fading out already
// ignores touches.
void UIView::setMenuVisible(bool visible) {
    mVisible = visible;
    mAlpha = visible ? 1.0f : 0.0f;
    SetLayersInteractable(visible);
}

void UIView::SetLayersInteractable(bool on) {
    for (CanvasGroup* group : {mUiGroup.get(), mLevelBtnsGroup.get()}) {
        if (group != nullptr) {
            group->setInteractable(on);
            group->setBlocksRaycasts(on);
        }
    }
}

// The two flags are separate so that a button can stop catching touches yet keep its normal look,
// as with (false, true) on a win.
void UIView::SetRestartEnabled(bool raycast, bool interactable) {
    if (Button* button = mRestartBtn.get()) {
        button->setRaycastTarget(raycast);
        button->setInteractable(interactable);
    }
}

void UIView::SetHintsEnabled(bool raycast, bool interactable) {
    if (Button* button = mHintsBtn.get()) {
        button->setRaycastTarget(raycast);
        button->setInteractable(interactable);
    }
}

void UIView::SetShareEnabled(bool enabled) {
    if (Button* button = mShareBtn.get()) {
        button->setRaycastTarget(enabled);
    }
}

void UIView::Win() {
    // Set before the animation starts, so a tap handled while it plays already counts as one in
    // the win state.
    mIsInWinState = true;
    StartTask(WinAnimation());
}

Task UIView::WinAnimation() {
    // Each phase applies the value for the current t, then moves t on and waits a frame.
    double start = time().gameTime();
    float t = 0.0f;
    // Captures start and t by reference, so resetting both begins a new phase. For example, 0.05 s
    // into a phase of 0.2 s gives t = 0.25 and a button alpha of 0.75.
    auto advance = [&] {
        t = static_cast<float>((time().gameTime() - start) / WIN_ANIMATION_TIME);
    };

    while (t < 1.0f) {
        setHintsBtnAlpha(1.0f - t);
        setRestartBtnAlpha(1.0f - t);
        advance();
        co_await NextFrame{};
    }
    // The loop ends without applying a t of 1 or more, so the end values are set here.
    setHintsBtnAlpha(0.0f);
    setRestartBtnAlpha(0.0f);

    co_await WaitSeconds{0.1};

    start = time().gameTime();
    t = 0.0f;
    while (t < 1.0f) {
        if (Image* icon = mWinIcon.get()) {
            icon->setFillAmount(Sine::easeOut(t));
        }
        advance();
        co_await NextFrame{};
    }
    if (Image* icon = mWinIcon.get()) {
        icon->setFillAmount(1.0f);
    }

    co_await WaitSeconds{0.3};

    // The share button catches touches from the start of its fade-in, not from its end.
    SetShareEnabled(true);
    start = time().gameTime();
    t = 0.0f;
    while (t < 1.0f) {
        setWinIconAlpha(1.0f - t);
        setShareBtnAlpha(t);
        advance();
        co_await NextFrame{};
    }
    setWinIconAlpha(0.0f);
    setShareBtnAlpha(1.0f);

    // Reached only after several waits, so a listener added just after Win() returns still hears
    // it.
    OnWinAnimationComplete.Raise();
}

// Sets fixed values without a fade, so it also works when no win came before. It enables the
// restart and hints buttons that OnLevelSwitchStart disabled too. The icon is emptied by its fill;
// its colour alpha is not touched here.
void UIView::ResetWin() {
    setShareBtnAlpha(0.0f);
    if (Image* icon = mWinIcon.get()) {
        icon->setFillAmount(0.0f);
    }
    setRestartBtnAlpha(1.0f);
    setHintsBtnAlpha(1.0f);
    SetRestartEnabled(true, true);
    SetHintsEnabled(true, true);
    SetShareEnabled(false);
    mIsInWinState = false;
}

void UIView::SetColor(const Color& color) {
    for (const Ref<Graphic>& graphic : mGraphicsToColor) {
        if (Graphic* g = graphic.get()) {
            g->setColor(color);
        }
    }
}

void UIView::setGraphicsToColor(std::vector<Ref<Graphic>> graphics) {
    mGraphicsToColor = std::move(graphics);
}

void UIView::SetLevelID(int levelID) {
    if (LevelButtons* buttons = mLevelButtons.get()) {
        buttons->SetLevelID(levelID);
    }
}

void UIView::SetSoundToggle(bool on) {
    if (Toggle* toggle = mSoundToggle.get()) {
        toggle->setOn(on);
    }
}

void UIView::SetPlayGamesToggle(bool on) {
    if (Toggle* toggle = mPlayGamesToggle.get()) {
        toggle->setOn(on);
    }
}

// Leaves the target alpha and the selector's own layer alone; the menu layer takes input again at
// the next setMenuVisible(true).
void UIView::OnLevelSwitchStart(int) {
    if (CanvasGroup* group = mUiGroup.get()) {
        group->setInteractable(false);
        group->setBlocksRaycasts(false);
    }
    SetRestartEnabled(false, false);
    SetHintsEnabled(false, false);
}

void UIView::setLevelButtons(LevelButtons* buttons) {
    ListenToLevelButtons(false);
    mLevelButtons = buttons;
    // Before creation the selector is only stored, and OnCreated subscribes to it.
    if (created()) {
        ListenToLevelButtons(true);
    }
}

void UIView::ListenToLevelButtons(bool listen) {
    if (!listen) {
        // Removes the handler from the selector it was added to, as mLevelButtons may already name
        // another.
        if (LevelButtons* buttons = mListenedButtons.get()) {
            buttons->OnSwitchStart.Remove(this, &UIView::OnLevelSwitchStart);
        }
        mListenedButtons = nullptr;
        return;
    }
    // Keeps a repeated call from adding the handler twice.
    if (!mListenedButtons) {
        if (LevelButtons* buttons = mLevelButtons.get()) {
            buttons->OnSwitchStart.Add(this, &UIView::OnLevelSwitchStart);
            mListenedButtons = buttons;
        }
    }
}

void UIView::setRestartBtnAlpha(float alpha) {
    if (Button* button = mRestartBtn.get()) {
        button->setAlpha(alpha);
    }
}

void UIView::setHintsBtnAlpha(float alpha) {
    if (Button* button = mHintsBtn.get()) {
        button->setAlpha(alpha);
    }
}

void UIView::setShareBtnAlpha(float alpha) {
    if (Button* button = mShareBtn.get()) {
        button->setAlpha(alpha);
    }
}

void UIView::setWinIconAlpha(float alpha) {
    if (Image* icon = mWinIcon.get()) {
        icon->setColorAlpha(alpha);
    }
}

}  // namespace vorlix
