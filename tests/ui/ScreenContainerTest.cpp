/*
 * Checks the change from one screen to the next. Request installs a model and raises the flow
 * controller's event, the mediator's builder makes a screen, and the container has it animated. A
 * fold grows until the swap at about 0.6 s, when the layers and colours change and the old screen
 * goes, and then fades until completion at about 0.9 s. The tests step game time to points on
 * either side of those moments and compare the fixture's counters, so a change to the animation's
 * timing affects most of the numbers here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "tests/ui/ScreensFixture.h"
#include "ui/Sine.h"

namespace vorlix::testing {
namespace {

// Used to allow two frames of slack around the expected moments, since events can only fall on
// frame boundaries.
constexpr double FRAME = 1.0 / 60.0;

TEST_F(ScreensTest, FirstRequestShowsTheScreenAndRevealsTheLayersAtTheSwap) {
    EXPECT_FLOAT_EQ(mHud->alpha(), 0.0f);  // hidden from the start
    auto model = BoardModel(5, 8, 3);
    const double start = Now();
    Request(model);

    ASSERT_EQ(mBuilt, 1);
    EXPECT_EQ(mShown, 1);
    EXPECT_TRUE(mContainer->isAnimating());
    ScreenView* screen = mScreens[0].get();
    EXPECT_EQ(mContainer->currentScreen(), screen);
    // MakeScreen names no parent, so being under the screens rectangle is the work of the
    // transition's start.
    EXPECT_EQ(screen->rectTransform()->parentRect(), mScreensRect);
    EXPECT_FLOAT_EQ(screen->group()->alpha(), 0.0f);
    EXPECT_TRUE(mFold->gameObject().activeSelf());
    // The builder uses a shade of 0.1 times the level id, so level 3 has the palette Colors(0.3f).
    const ColorConfig incoming = Colors(0.3f);
    EXPECT_EQ(mFold->oldHalf()->color(), incoming.screenAnimationColor);
    EXPECT_EQ(mFold->newHalf()->color(), incoming.backgroundColor);

    // Just before the swap: the fold is large but not yet at full scale, and the layers are still
    // hidden.
    RunUntil(start, 0.55);
    EXPECT_FLOAT_EQ(mHud->alpha(), 0.0f);
    EXPECT_GT(mFold->cachedTransform()->localScale().x, 5.0f);
    EXPECT_LT(mFold->cachedTransform()->localScale().x, ScreenAnimator::FOLD_SCALE);
    RunUntil(start, 0.65);
    EXPECT_FLOAT_EQ(mHud->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(screen->group()->alpha(), 1.0f);
    EXPECT_EQ(mCamera->clearColor(), incoming.backgroundColor);
    // Multiplying by white with DUST_ALPHA keeps the red, green and blue of the UI colour and
    // changes only its alpha.
    const Color dust = incoming.uiColor * Color{1.0f, 1.0f, 1.0f, ScreenAnimator::DUST_ALPHA};
    EXPECT_EQ(mParticles->sharedMaterial()->color(), dust);
    EXPECT_EQ(mEmitter->sharedMaterial()->color(), dust);
    EXPECT_EQ(mBackdropImage->color(), incoming.boardBackgroundColor);
    // The 5 by 8 board gives 650 by 1040, which is 130 for each cell in both directions.
    EXPECT_FLOAT_EQ(mBackground->GetComponent<RectTransform>()->size().x, 650.0f);
    EXPECT_FLOAT_EQ(mBackground->GetComponent<RectTransform>()->size().y, 1040.0f);

    RunUntil(start, 1.0);
    EXPECT_FALSE(mContainer->isAnimating());
    EXPECT_FALSE(mFold->gameObject().activeSelf());
    EXPECT_EQ(mCompleted, 1);
    EXPECT_TRUE(mScreens[0]);
}

TEST_F(ScreensTest, SwapAtAboutSixTenthsCompleteAtAboutNineTenthsOldScreenDestroyed) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunSeconds(1.0);
    ASSERT_EQ(mCompleted, 1);

    // The first screen had nothing to replace, so only this second request shows an old screen
    // being removed.
    const double start = Now();
    Request(BoardModel(4, 7, 2));
    ASSERT_EQ(mBuilt, 2);
    ScreenView* incoming = mScreens[1].get();
    // Drawn beneath the outgoing screen until the swap.
    EXPECT_EQ(incoming->rectTransform()->siblingIndex(), 0u);
    EXPECT_TRUE(mContainer->isAnimating());

    RunUntil(start, 1.2);
    EXPECT_EQ(mProbes[0].get(), nullptr);  // the old screen's object is gone
    EXPECT_TRUE(mScreens[1]);
    EXPECT_EQ(mRecords[0]->calls, 1);
    // The incoming screen must not be tidied; only the one it replaces is.
    EXPECT_EQ(mRecords[1]->calls, 0);
    EXPECT_EQ(mContainer->currentScreen(), incoming);
    EXPECT_EQ(mCompleted, 2);
    EXPECT_NEAR(mCompletedAt - start, 0.9, 2 * FRAME);
}

TEST_F(ScreensTest, SwapTimeAndOldScreenTidiedOnceJustBeforeDestruction) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunSeconds(1.0);
    const double start = Now();
    Request(BoardModel(4, 6, 2));

    RunUntil(start, 0.55);
    EXPECT_EQ(mRecords[0]->calls, 0);
    // The reference turns empty once the probe's object is destroyed, so the loop stops in the
    // frame where that happens. The record is shared and can still be read afterwards.
    while (mProbes[0]) {
        mRunner.RunFrame();
    }
    EXPECT_EQ(mRecords[0]->calls, 1);
    EXPECT_NEAR(mRecords[0]->at - start, 0.6, 2 * FRAME);
    EXPECT_TRUE(mContainer->isAnimating());  // the fold still fades
}

TEST_F(ScreensTest, RequestsDuringTheTransitionAreDroppedUnbuiltAndSilently) {
    LogCapture log;
    const double start = Now();
    auto model = BoardModel(4, 6, 1);
    // Requests are dropped before the builder runs: mBuilt stays at 1 through all four extra ones.
    // They still install their models in Gameplay, because Request does that before raising the
    // event.
    Request(model);
    Request(model);  // the same frame
    RunUntil(start, 0.3);
    Request(BoardModel(4, 6, 2));
    RunUntil(start, 0.6);
    Request(BoardModel(4, 6, 3));  // around the swap
    RunUntil(start, 0.8);
    Request(BoardModel(4, 6, 4));  // while the fold fades
    EXPECT_EQ(mBuilt, 1);
    EXPECT_EQ(mShown, 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    RunUntil(start, 1.0);
    EXPECT_EQ(mCompleted, 1);
    Request(model);  // a restart plays a full transition again
    EXPECT_EQ(mBuilt, 2);
    EXPECT_TRUE(mContainer->isAnimating());
}

// Calling the container directly goes round the mediator's check. The extra screen is tidied at
// once and its object is gone after the next frame, while the running transition finishes as if
// nothing had happened.
TEST_F(ScreensTest, ShowScreenDuringASwapWarnsAndDestroysTheScreenPassed) {
    LogCapture log;
    Request(BoardModel(4, 6, 1));
    ScreenView* current = mContainer->currentScreen();
    ScreenView& extra = MakeScreen(Colors(0.9f));
    mContainer->ShowScreen(extra);

    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Unable to switch screens during animation. Destroying screen."));
    EXPECT_EQ(mRecords[1]->calls, 1);
    EXPECT_EQ(mContainer->currentScreen(), current);
    EXPECT_EQ(mShown, 1);
    mRunner.RunFrame();
    EXPECT_FALSE(mScreens[1]);
    mRunner.RunSeconds(1.0);
    EXPECT_EQ(mCompleted, 1);
    EXPECT_EQ(mContainer->currentScreen(), current);
}

TEST_F(ScreensTest, FoldTakesTheIncomingColoursWhateverTheOutgoingOnes) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunSeconds(1.0);
    // Level 5 gives the shade 0.5, different from the 0.1 of the outgoing screen, so colours taken
    // from the wrong one would show.
    Request(BoardModel(4, 6, 5));
    const ColorConfig incoming = Colors(0.5f);
    EXPECT_EQ(mFold->oldHalf()->color(), incoming.screenAnimationColor);
    EXPECT_EQ(mFold->newHalf()->color(), incoming.backgroundColor);
    // The fold starts from nothing and fully opaque, though the last one faded out.
    EXPECT_FLOAT_EQ(mFold->cachedTransform()->localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(mFold->oldHalf()->color().a, 1.0f);
    // Halfway between the swap at about 0.6 s and the end at about 0.9 s, so the fold is partly
    // faded. Its alpha changes but its red stays that of the incoming palette.
    mRunner.RunSeconds(0.75);
    EXPECT_GT(mFold->oldHalf()->color().a, 0.0f);
    EXPECT_LT(mFold->oldHalf()->color().a, 1.0f);
    EXPECT_FLOAT_EQ(mFold->oldHalf()->color().r, incoming.screenAnimationColor.r);
}

// The old and the new screen are the same object here, so the usual removal at the swap would
// destroy the screen being shown. The transition still plays and completes.
TEST_F(ScreensTest, ShowingTheCurrentScreenAgainKeepsIt) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunSeconds(1.0);
    ScreenView* current = mContainer->currentScreen();
    mContainer->ShowScreen(*current);
    mRunner.RunSeconds(1.0);
    EXPECT_TRUE(mScreens[0]);
    EXPECT_EQ(mRecords[0]->calls, 0);
    EXPECT_EQ(mContainer->currentScreen(), current);
    EXPECT_FLOAT_EQ(current->group()->alpha(), 1.0f);
    EXPECT_EQ(mCompleted, 2);
}

TEST_F(ScreensTest, TransitionCutOffByDeactivationFinishesAtOnce) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunSeconds(1.0);
    Request(BoardModel(4, 6, 2));
    mRunner.RunSeconds(0.3);  // before the swap
    GameObject& containerObject = mContainer->gameObject();
    // Both remaining steps, the swap and the completion, happen inside this call: the old screen
    // is tidied, the new one is fully visible and the fold is hidden.
    containerObject.SetActive(false);
    EXPECT_FALSE(mContainer->isAnimating());
    EXPECT_EQ(mCompleted, 2);
    EXPECT_EQ(mRecords[0]->calls, 1);
    EXPECT_FALSE(mFold->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(mScreens[1]->group()->alpha(), 1.0f);
    mRunner.RunFrame();
    EXPECT_FALSE(mScreens[0]);
    containerObject.SetActive(true);
    mRunner.RunSeconds(1.0);
    // Switching the container back on must not resume or repeat the finished transition.
    EXPECT_EQ(mCompleted, 2);

    Request(BoardModel(4, 6, 3));
    EXPECT_EQ(mBuilt, 3);
    mRunner.RunSeconds(1.0);
    EXPECT_FALSE(mScreens[1]);
    EXPECT_EQ(mContainer->currentScreen(), mScreens[2].get());
    EXPECT_EQ(mCompleted, 3);
}

TEST_F(ScreensTest, InactiveAnimatorSwapsWithoutTheTransition) {
    LogCapture log;
    mAnimator->gameObject().SetActive(false);
    // Both events fire inside Request, with no frame run between, so their order has to be
    // recorded by the handlers themselves.
    std::vector<std::string> order;
    mContainer->OnShowScreen.Add([&](ScreenView&) { order.push_back("show"); });
    mContainer->OnShowAnimationComplete.Add([&] { order.push_back("complete"); });
    Request(BoardModel(4, 6, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"show", "complete"}));
    EXPECT_FALSE(mContainer->isAnimating());
    EXPECT_EQ(mShown, 1);
    EXPECT_EQ(mCompleted, 1);
    EXPECT_FLOAT_EQ(mHud->alpha(), 1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "ScreenAnimator: inactive, screens swapped without the transition"));
}

// A null screen logs one error and starts nothing, so the container does not stay marked as
// animating.
TEST_F(ScreensTest, BuilderThatMakesNoScreenLeavesTheContainerIdle) {
    LogCapture log;
    mMediator->setScreenBuilder([](GameplayModel&) -> ScreenView* { return nullptr; });
    Request(BoardModel(4, 6, 1));
    EXPECT_FALSE(mContainer->isAnimating());
    EXPECT_EQ(mShown, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(ScreensTest, ScaleFollowsTheSineEaseIn) {
    Request(BoardModel(4, 6, 1));
    mRunner.RunFrame();
    mRunner.RunFrame();  // t = 1/36 applied in the second frame
    // The first frame applies t = 0 and the second one frame's worth: (1/60) / 0.6 = 1/36 of the
    // growth.
    const float t = static_cast<float>(FRAME / 0.6);
    EXPECT_NEAR(mFold->cachedTransform()->localScale().x,
                ScreenAnimator::FOLD_SCALE * Sine::easeIn(t), 1e-4f);
}

}  // namespace
}  // namespace vorlix::testing
