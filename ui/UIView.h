#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transient.h"
#include "platform/base/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "ui/LevelButtons.h"
#include "ui/Platform.h"
#include "ui/Toggle.h"

namespace vorlix {

// The heads-up layer over the board: the menu layer and the level selector's layer that fade
// with it, the restart, hints and share buttons and the win icon. It shows what the HUD's
// mediator and controller tell it; the menu fade and the win animation are its own.
class UIView : public Component {
public:
    // Seconds of each timed phase of the win animation.
    static constexpr float WIN_ANIMATION_TIME = 0.2f;

    UIView() = default;
    UIView(const UIView& other);

    bool menuVisible() const { return mVisible; }
    void setMenuVisible(bool visible);
    bool isInWinState() const { return mIsInWinState; }
    // The alpha the menu layers are fading toward.
    float targetAlpha() const { return mAlpha; }

    void SetRestartEnabled(bool raycast, bool interactable);
    void SetHintsEnabled(bool raycast, bool interactable);
    void SetShareEnabled(bool enabled);

    // Enters the win state and plays the win animation (about a second; it cannot be stopped).
    void Win();
    void ResetWin();
    // The level's UI colour, alpha included, on every graphic of graphicsToColor.
    void SetColor(const Color& color);
    void SetLevelID(int levelID);
    void SetSoundToggle(bool on);
    void SetPlayGamesToggle(bool on);
    // Handler of the level selector's OnSwitchStart.
    void OnLevelSwitchStart(int levelID);

    // The scene's parts. Every one is required except the sign-in toggle.
    Platform platform() const { return mPlatform; }
    void setPlatform(Platform platform) { mPlatform = platform; }
    CanvasGroup* uiGroup() const { return mUiGroup.get(); }
    void setUiGroup(CanvasGroup* group) { mUiGroup = group; }
    const std::vector<Ref<Graphic>>& graphicsToColor() const { return mGraphicsToColor; }
    void setGraphicsToColor(std::vector<Ref<Graphic>> graphics);
    LevelButtons* levelButtons() const { return mLevelButtons.get(); }
    void setLevelButtons(LevelButtons* buttons);
    CanvasGroup* levelBtnsGroup() const { return mLevelBtnsGroup.get(); }
    void setLevelBtnsGroup(CanvasGroup* group) { mLevelBtnsGroup = group; }
    Toggle* soundToggle() const { return mSoundToggle.get(); }
    void setSoundToggle(Toggle* toggle) { mSoundToggle = toggle; }
    Image* winIcon() const { return mWinIcon.get(); }
    void setWinIcon(Image* icon) { mWinIcon = icon; }
    Button* shareBtn() const { return mShareBtn.get(); }
    void setShareBtn(Button* button) { mShareBtn = button; }
    Toggle* playGamesToggle() const { return mPlayGamesToggle.get(); }
    void setPlayGamesToggle(Toggle* toggle) { mPlayGamesToggle = toggle; }
    Button* restartBtn() const { return mRestartBtn.get(); }
    void setRestartBtn(Button* button) { mRestartBtn = button; }
    Button* hintsBtn() const { return mHintsBtn.get(); }
    void setHintsBtn(Button* button) { mHintsBtn = button; }

    Transient<Event<>> OnWinAnimationComplete;

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    Task WinAnimation();
    // Button alphas are their graphics' renderer alphas; the icon's is its colour's.
    void setRestartBtnAlpha(float alpha);
    void setHintsBtnAlpha(float alpha);
    void setShareBtnAlpha(float alpha);
    void setWinIconAlpha(float alpha);
    void SetLayersInteractable(bool on);
    void ListenToLevelButtons(bool listen);

    Platform mPlatform = Platform::none;
    Ref<CanvasGroup> mUiGroup;
    std::vector<Ref<Graphic>> mGraphicsToColor;
    Ref<LevelButtons> mLevelButtons;
    Ref<CanvasGroup> mLevelBtnsGroup;
    Ref<Toggle> mSoundToggle;
    Ref<Image> mWinIcon;
    Ref<Button> mShareBtn;
    Ref<Toggle> mPlayGamesToggle;
    Ref<Button> mRestartBtn;
    Ref<Button> mHintsBtn;
    // The selector this view is subscribed to (it may be replaced after creation).
    Ref<LevelButtons> mListenedButtons;

    bool mVisible = false;
    float mAlpha = 0.0f;
    bool mIsInWinState = false;
};

}  // namespace vorlix
