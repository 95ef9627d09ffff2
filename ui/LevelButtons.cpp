/*
 * Turns presses and clicks on two arrows into a level choice and reports its stages as events. A
 * press starts the choice and a hold task; a click or a completed hold changes the level, and
 * OnFrame settles the choice once the delay has run out. The paths meet in mPointerDown, which a
 * press sets and a step or jump clears, and in mStartTime, which all of them restart.
 */
#include "ui/LevelButtons.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/Log.h"
#include "platform/engine/Time.h"

namespace vorlix {

// The copy takes the settings and the scene's parts; the state of a choice starts afresh.
LevelButtons::LevelButtons(const LevelButtons& other)
    : Component(other),
      mDelay(other.mDelay),
      mHoldDuration(other.mHoldDuration),
      mLeftBtn(other.mLeftBtn),
      mRightBtn(other.mRightBtn),
      mLevelIDText(other.mLevelIDText),
      mLevelID(other.mLevelID),
      mMaxLevelID(other.mMaxLevelID) {}

void LevelButtons::OnCreated() {
    Listen(true);
}

void LevelButtons::OnStart() {
    RefreshView();
}

void LevelButtons::OnDestroyed() {
    Listen(false);
}

void LevelButtons::OnFrame() {
    // With a delay of 0.5, a press at 10.0 and its click at 10.1 settle on the first frame after
    // 10.6, since the click restarted the time.
    if (mSwitchingInProgress && !mPointerDown && Now() > mStartTime + mDelay) {
        SwitchEnd();
    }
}

void LevelButtons::setDelay(float seconds) {
    // The finite check is needed for NaN, which would pass the comparison with zero; zero itself
    // is accepted.
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        Log::Error("LevelButtons.delay: " + std::to_string(seconds) + " is not a time; keeping " +
                   std::to_string(mDelay));
        return;
    }
    mDelay = seconds;
}

void LevelButtons::setHoldDuration(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        Log::Error("LevelButtons.holdDuration: " + std::to_string(seconds) +
                   " is not a time; keeping " + std::to_string(mHoldDuration));
        return;
    }
    mHoldDuration = seconds;
}

void LevelButtons::setLeftBtn(Button* button) {
    // Both arrows are unsubscribed before the pointer changes and subscribed again after it.
    // Before creation that is left to OnCreated.
    Listen(false);
    mLeftBtn = button;
    if (created()) {
        Listen(true);
        RefreshView();
    }
}

void LevelButtons::setRightBtn(Button* button) {
    Listen(false);
    mRightBtn = button;
    if (created()) {
        Listen(true);
        RefreshView();
    }
}

void LevelButtons::setLevelIDText(Text* text) {
    mLevelIDText = text;
    if (text != nullptr) {
        text->setText("#" + std::to_string(mLevelID));
    }
}

void LevelButtons::SetLevelID(std::int32_t levelID) {
    // With a maximum of 9, asking for 12 gives 9. The maximum must be set first: while it is still
    // 0, any positive level becomes 0.
    mLevelID = std::min(levelID, mMaxLevelID);
    if (Text* text = mLevelIDText.get()) {
        text->setText("#" + std::to_string(mLevelID));
    }
    RefreshView();
}

void LevelButtons::SetMaxLevelID(std::int32_t levelID) {
    // Lowering the maximum leaves mLevelID as it is until the next SetLevelID.
    mMaxLevelID = levelID;
    RefreshView();
}

void LevelButtons::OnLeftDown() {
    Press(mLeftBtn.get(), 1);
}

void LevelButtons::OnRightDown() {
    // The maximum is copied at the press, so a later change does not move this hold's target.
    Press(mRightBtn.get(), mMaxLevelID);
}

void LevelButtons::Press(Button* button, std::int32_t target) {
    if (button == nullptr || !button->IsInteractable()) {
        return;
    }
    mPointerDown = true;
    // A wait left over from an earlier press would otherwise jump during this one.
    mHoldTask.Stop();
    mHoldTask = StartTask(PointerDownCor(target));
    SwitchStart();
}

void LevelButtons::LeftButtonClick() {
    SetLevelID(mLevelID - 1);
    OnProgress();
}

void LevelButtons::RightButtonClick() {
    SetLevelID(mLevelID + 1);
    OnProgress();
}

Task LevelButtons::PointerDownCor(std::int32_t levelID) {
    co_await WaitSeconds{mHoldDuration};
    // A click during the wait has cleared the flag through OnProgress, so a short tap steps one
    // level and does not jump as well.
    if (mPointerDown) {
        SetLevelID(levelID);
        OnProgress();
        OnJumpSound.Raise();
    }
}

void LevelButtons::SwitchStart() {
    mStartTime = Now();
    mSwitchingInProgress = true;
    OnSwitchStart.Raise(mLevelID);
}

void LevelButtons::Switch() {
    OnSwitch.Raise(mLevelID);
}

void LevelButtons::SwitchEnd() {
    // Cleared before the event, so handlers already see the choice as finished and OnFrame does
    // not settle it again.
    mSwitchingInProgress = false;
    OnSwitchEnd.Raise(mLevelID);
}

void LevelButtons::OnProgress() {
    mStartTime = Now();
    // After a jump the finger may still be down; clearing the flag lets the delay run out all the
    // same.
    mPointerDown = false;
    Switch();
}

void LevelButtons::RefreshView() {
    if (Button* left = mLeftBtn.get()) {
        // At level 1 of 5 only the right arrow works, at 5 of 5 only the left, and at 1 of 1
        // neither.
        left->setInteractable(mLevelID > 1);
    }
    if (Button* right = mRightBtn.get()) {
        right->setInteractable(mLevelID < mMaxLevelID);
    }
}

void LevelButtons::Listen(bool listen) {
    if (!listen) {
        // Goes by the buttons recorded when subscribing, not by the current ones, which may have
        // been replaced.
        if (Button* left = mListenedLeft.get()) {
            left->OnClick.Remove(this, &LevelButtons::LeftButtonClick);
            left->OnPress.Remove(this, &LevelButtons::OnLeftDown);
        }
        if (Button* right = mListenedRight.get()) {
            right->OnClick.Remove(this, &LevelButtons::RightButtonClick);
            right->OnPress.Remove(this, &LevelButtons::OnRightDown);
        }
        mListenedLeft = nullptr;
        mListenedRight = nullptr;
        return;
    }
    // A second subscription would make one tap step two levels.
    if (mListenedLeft || mListenedRight) {
        return;
    }
    if (Button* left = mLeftBtn.get()) {
        left->OnClick.Add(this, &LevelButtons::LeftButtonClick);
        left->OnPress.Add(this, &LevelButtons::OnLeftDown);
        mListenedLeft = left;
    }
    if (Button* right = mRightBtn.get()) {
        right->OnClick.Add(this, &LevelButtons::RightButtonClick);
        right->OnPress.Add(this, &LevelButtons::OnRightDown);
        mListenedRight = right;
    }
}

double LevelButtons::Now() const {
    return time().realTime();
}

}  // namespace vorlix
