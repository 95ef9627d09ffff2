#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vorlix {

// The level selector: two arrows around "#<level>". A tap on an arrow steps one level, a
// hold jumps to level 1 or to the highest level; the choice settles `delay` seconds of real
// time after the last step or press, once no arrow is held.
class LevelButtons : public Component {
public:
    static constexpr const char* LEFT_BUTTON_NAME = "LevelLeftButton";
    static constexpr const char* RIGHT_BUTTON_NAME = "LevelRightButton";
    static constexpr float DEFAULT_DELAY = 0.5f;
    static constexpr float DEFAULT_HOLD_DURATION = 0.3f;

    LevelButtons() = default;
    LevelButtons(const LevelButtons& other);

    // Bound to the press of each arrow; a press on an arrow that is not interactable is
    // ignored.
    void OnLeftDown();
    void OnRightDown();

    // Clamped to maxLevelID from above only.
    void SetLevelID(std::int32_t levelID);
    void SetMaxLevelID(std::int32_t levelID);

    float delay() const { return mDelay; }
    void setDelay(float seconds);
    float holdDuration() const { return mHoldDuration; }
    void setHoldDuration(float seconds);

    Button* leftBtn() const { return mLeftBtn.get(); }
    void setLeftBtn(Button* button);
    Button* rightBtn() const { return mRightBtn.get(); }
    void setRightBtn(Button* button);
    Text* levelIDText() const { return mLevelIDText.get(); }
    void setLevelIDText(Text* text);

    bool switchingInProgress() const { return mSwitchingInProgress; }
    double startTime() const { return mStartTime; }
    std::int32_t levelID() const { return mLevelID; }
    std::int32_t maxLevelID() const { return mMaxLevelID; }
    bool pointerDown() const { return mPointerDown; }

    // A press on an arrow began a choice.
    Transient<Event<int>> OnSwitchStart;
    // The selection stepped.
    Transient<Event<int>> OnSwitch;
    // The choice settled.
    Transient<Event<int>> OnSwitchEnd;
    // A hold jumped; its mediator plays the click sound.
    Transient<Event<>> OnJumpSound;

protected:
    void OnCreated() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void LeftButtonClick();
    void RightButtonClick();
    void Press(Button* button, std::int32_t target);
    Task PointerDownCor(std::int32_t levelID);
    void SwitchStart();
    void Switch();
    void SwitchEnd();
    void OnProgress();
    void RefreshView();
    void Listen(bool listen);
    double Now() const;

    float mDelay = DEFAULT_DELAY;
    float mHoldDuration = DEFAULT_HOLD_DURATION;
    Ref<Button> mLeftBtn;
    Ref<Button> mRightBtn;
    Ref<Text> mLevelIDText;
    bool mSwitchingInProgress = false;
    double mStartTime = 0.0;
    std::int32_t mLevelID = 0;
    std::int32_t mMaxLevelID = 0;
    bool mPointerDown = false;
    TaskHandle mHoldTask;
    // The buttons this component is subscribed to (they may be replaced after creation).
    Ref<Button> mListenedLeft;
    Ref<Button> mListenedRight;
};

}  // namespace vorlix
