// The HUD view on its own: the menu fade and the win animation's timing.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/LevelButtons.h"
#include "ui/Toggle.h"
#include "ui/UIView.h"

namespace vorlix::testing {
namespace {

// Builds a small HUD in the test engine and checks how a UIView drives it: the fade of the menu
// and selector groups, the win animation, and a view meant for iOS. Each test calls MakeView,
// which assembles the objects through Build and then puts them in the look of play. The members
// point at the parts, so a test can step frames and read their alpha, colour and raycast state.
class UIViewTest : public UiTest {
protected:
    UIView& MakeView(Platform platform = Platform::none) {
        UIView& view = Build(platform);
        view.ResetWin();  // the look of play: share hidden, restart and hints shown
        return view;
    }

    UIView& Build(Platform platform) {
        // The batch lives until Build returns, so every part is attached and every reference set
        // while it is open; ResetWin runs after it has closed.
        Engine::CreationBatch batch(mEngine);
        GameObject& hud = Element("HUD").gameObject();
        mMenu = &Element("Menu", &hud).gameObject().AddComponent<CanvasGroup>();
        GameObject& selector = Element("Selector", &hud).gameObject();
        mSelectorGroup = &selector.AddComponent<CanvasGroup>();
        auto& levelButtons = selector.AddComponent<LevelButtons>();
        auto& soundObject = Element("Sound", &mMenu->gameObject()).gameObject();
        soundObject.AddComponent<Button>();
        auto& sound = soundObject.AddComponent<Toggle>();
        mWinIcon = &ImageOn(Element("WinIcon", &hud));
        mShare = &ButtonOn(Element("Share", &hud));
        mRestart = &ButtonOn(Element("Restart", &hud));
        mHints = &ButtonOn(Element("Hints", &hud));

        auto& view = hud.AddComponent<UIView>();
        view.setPlatform(platform);
        view.setUiGroup(mMenu);
        view.setLevelBtnsGroup(mSelectorGroup);
        view.setLevelButtons(&levelButtons);
        view.setSoundToggle(&sound);
        view.setWinIcon(mWinIcon);
        view.setShareBtn(mShare);
        view.setRestartBtn(mRestart);
        view.setHintsBtn(mHints);
        // Both groups start fully transparent, so a fade measured by a test begins at 0.
        mMenu->setAlpha(0.0f);
        mSelectorGroup->setAlpha(0.0f);
        return view;
    }

    Button& ButtonOn(RectTransform& rect) {
        ImageOn(rect);
        return rect.gameObject().AddComponent<Button>();
    }

    CanvasGroup* mMenu = nullptr;
    CanvasGroup* mSelectorGroup = nullptr;
    Image* mWinIcon = nullptr;
    Button* mShare = nullptr;
    Button* mRestart = nullptr;
    Button* mHints = nullptr;
};

TEST_F(UIViewTest, TheMenuFadesInWithinAboutFourTenthsAndStopsJustShort) {
    UIView& view = MakeView();
    view.setMenuVisible(true);
    EXPECT_TRUE(mMenu->interactable());
    int frames = 0;
    // The cap of 120 frames ends the loop if the fade stalls; the time check then sees 2.0 seconds
    // and fails.
    while (mMenu->alpha() < 0.99f && frames < 120) {
        Frames(1);
        ++frames;
    }
    // 24 frames give 0.4 seconds; the tolerance is three frames either way.
    EXPECT_NEAR(frames / 60.0, 0.4, 0.05);
    const float stopped = mMenu->alpha();
    // Half a second more shows that the fade has ended and is not still creeping towards 1.
    Frames(30);
    EXPECT_FLOAT_EQ(mMenu->alpha(), stopped);
    EXPECT_LT(stopped, 1.0f);
    EXPECT_FLOAT_EQ(mSelectorGroup->alpha(), stopped);
}

TEST_F(UIViewTest, ShownAndHiddenWithinAFrameStartsNoFade) {
    UIView& view = MakeView();
    Frames(1);
    // Both calls fall between two frames, so a fade started by the first would show as an alpha
    // above 0 in the next ten frames.
    view.setMenuVisible(true);
    view.setMenuVisible(false);
    Frames(10);
    EXPECT_FLOAT_EQ(mMenu->alpha(), 0.0f);
    EXPECT_FALSE(mMenu->interactable());
    EXPECT_FALSE(mSelectorGroup->blocksRaycasts());
}

TEST_F(UIViewTest, TheWinAnimationTakesASecondAndEndsWithTheShareButton) {
    UIView& view = MakeView();
    Frames(1);
    int completed = 0;
    double completedAt = 0.0;
    view.OnWinAnimationComplete.Add([&] {
        ++completed;
        completedAt = mEngine.time().gameTime();
    });
    const double start = mEngine.time().gameTime();
    view.Win();
    EXPECT_TRUE(view.isInWinState());
    Frames(6);  // a tenth of a second into the fade of restart and hints
    EXPECT_GT(mRestart->alpha(), 0.0f);
    EXPECT_LT(mRestart->alpha(), 1.0f);
    EXPECT_FALSE(mShare->raycastTarget());
    // With the six before, 126 frames or 2.1 seconds: far enough past the end for a second
    // completion to show in the count.
    Frames(120);
    // Fatal on failure, because completedAt holds no time unless the event was raised.
    ASSERT_EQ(completed, 1);
    EXPECT_GE(completedAt - start, 1.0);
    EXPECT_LT(completedAt - start, 1.1);
    EXPECT_FLOAT_EQ(mHints->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(mWinIcon->fillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(mWinIcon->color().a, 0.0f);
    EXPECT_FLOAT_EQ(mShare->alpha(), 1.0f);
    EXPECT_TRUE(mShare->raycastTarget());

    view.ResetWin();
    EXPECT_FALSE(view.isInWinState());
    EXPECT_FLOAT_EQ(mRestart->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(mShare->alpha(), 0.0f);
    EXPECT_FALSE(mShare->raycastTarget());
    // The icon's alpha comes back only with the level's colour.
    EXPECT_FLOAT_EQ(mWinIcon->color().a, 0.0f);
}

TEST_F(UIViewTest, AViewMeantForIosLeavesItsObjectAndAMissingSignInToggleIsFine) {
    UIView& ios = MakeView(Platform::ios);
    ios.SetPlayGamesToggle(true);  // there is none: nothing happens
    // Taken before the frame runs, because the reference to the view is no longer valid once the
    // component is removed.
    GameObject* hud = &ios.gameObject();
    Frames(1);
    EXPECT_EQ(hud->GetComponent<UIView>(), nullptr);
    EXPECT_NE(mEngine.FindObject("HUD"), nullptr);
}

}  // namespace
}  // namespace vorlix::testing
