#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/WallField.h"
#include "levels/HandcraftedLevels.h"
#include "platform/base/Log.h"
#include "tests/hints/HintsFixture.h"
#include "ui/Sine.h"

namespace vorlix::testing {
namespace {

using S = HintState;

class HintsControlTest : public HintsTest {
protected:
    // Frames in which only real time passes: the game clock stands.
    void RealTimeFrames(int count) {
        for (int i = 0; i < count; ++i) {
            mRunner.clock().Advance(1.0 / 60.0);
            mEngine.RunFrame(0.0);
        }
    }
};

TEST_F(HintsControlTest, TheStripFollowsCorrectMovesTwoArrowsEachSide) {
    Play(Snake(11));
    ASSERT_EQ(mStrip->hints().size(), 7u);
    EXPECT_EQ(States(), (std::vector<S>{S::Active, S::Inactive, S::Inactive, S::Hidden, S::Hidden,
                                        S::Hidden, S::Hidden}));
    for (int i = 0; i < 3; ++i) {
        Swipe(SNAKE[static_cast<std::size_t>(i)]);
    }
    Settle();
    EXPECT_EQ(States(), (std::vector<S>{S::Hidden, S::Inactive, S::Inactive, S::Active, S::Inactive,
                                        S::Inactive, S::Hidden}));
    EXPECT_EQ(mModel->currentMove(), 3);
    EXPECT_EQ(mStrip->currentHint(), 3);
    EXPECT_TRUE(mStrip->isCorrect());

    // What each state looks like once its change has run.
    const Color ui = HintColors(0.5f).uiColor;  // level 11 of two colour sets
    struct Look {
        std::size_t arrow;
        float alpha;
        float scale;
    };
    for (const Look& look : {Look{0, 0.0f, 1.0f}, Look{2, 0.3f, 1.0f}, Look{3, 1.0f, 1.3f}}) {
        SCOPED_TRACE(look.arrow);
        EXPECT_EQ(ArrowImage(look.arrow).color(), ui.WithAlpha(look.alpha));
        EXPECT_FLOAT_EQ(ArrowRect(look.arrow).localScale().x, look.scale);
        EXPECT_FLOAT_EQ(ArrowRect(look.arrow).localScale().y, look.scale);
        EXPECT_EQ(ArrowImage(look.arrow).sprite(), Sprite::Arrow);
    }
}

TEST_F(HintsControlTest, AWrongMoveShowsTheUprightIncorrectMarkAndDoesNotSlide) {
    // .W.      the wall at the top left; the solution right, up, right, down.
    // 0..
    auto map = std::make_unique<Map>(Coords{3, 2});
    map->SetField<WallField>({0, 1});
    map->AddMovable(0, {0, 0});
    Play(std::make_shared<GameplayModel>(
        11, std::move(map),
        std::vector<Coords>{Coords::right, Coords::up, Coords::right, Coords::down}));
    Tap();
    Swipe(Coords::right);
    Settle();
    ASSERT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
    ASSERT_FLOAT_EQ(ArrowRect(1).rotation(), 90.0f);  // the expected move is up
    mStripRect->setRotation(30.0f);                   // a turned strip: the mark is still upright

    Swipe(Coords::right);  // moves the block, but up was expected
    Frames(3);
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
    EXPECT_EQ(ArrowImage(1).sprite(), Sprite::Incorrect);  // at once
    Settle();
    EXPECT_EQ(States()[1], S::Incorrect);
    EXPECT_EQ(ArrowImage(1).color(), (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(ArrowRect(1).localScale().x, 1.3f);
    EXPECT_NEAR(ArrowRect(1).frame().rotation, 0.0f, 1e-4f);
    EXPECT_FALSE(mStrip->isCorrect());

    // Off the path for good: even the expected move is no longer matched.
    Swipe(Coords::up);
    Settle();
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
    EXPECT_EQ(States()[1], S::Incorrect);
    EXPECT_EQ(mModel->currentMove(), 1);
}

TEST_F(HintsControlTest, TheSlideRunsOnRealTime) {
    Play(Snake(11));
    Tap();
    Swipe(Coords::right);
    Settle();
    ASSERT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
    const Color before = ArrowImage(2).color();

    Swipe(Coords::right);
    RealTimeFrames(6);  // 0.1 s
    const float x = mContainer->anchoredPosition().x;
    EXPECT_LT(x, -100.0f - 100.0f * Sine::easeOut(0.5f));  // eased out: past the straight line
    EXPECT_GT(x, -200.0f);
    RealTimeFrames(5);  // 0.15 s and the frame that ends the slide
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{-200.0f, 0.0f}));
    // The arrows' own changes run on the game clock, which stood still.
    EXPECT_EQ(ArrowImage(2).color(), before);
    Settle();
    EXPECT_FLOAT_EQ(ArrowImage(2).color().a, 1.0f);
}

TEST_F(HintsControlTest, AWrongMoveWhileHiddenIsShownWhenSwitchedOn) {
    Play(Snake(11));
    EXPECT_FALSE(mModel->isVisible());
    Swipe(Coords::up);  // moves the block, but right was expected
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
    EXPECT_FALSE(mModel->isCorrect());

    Tap();
    EXPECT_TRUE(mToggle->On());
    EXPECT_TRUE(mModel->isVisible());
    EXPECT_EQ(mToggle->GetComponent<Image>()->sprite(), Sprite::Hints);
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 1.0f);
    EXPECT_EQ(States()[0], S::Incorrect);
    EXPECT_EQ(ArrowImage(0).sprite(), Sprite::Incorrect);

    Tap();  // and off again
    EXPECT_FALSE(mToggle->On());
    EXPECT_FALSE(mModel->isVisible());
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
}

TEST_F(HintsControlTest, ARestartKeepsTheHintsOnAndRebuildsTheStripAtArrowZero) {
    Play(Snake(11));
    Tap();
    Swipe(Coords::right);
    Swipe(Coords::up);  // off the path
    Settle();
    const std::vector<Ref<HintReusable>> old = mStrip->hints();

    mFlow->Restart();
    mRunner.RunSeconds(0.5);  // the fold still covers the board: nothing changed yet
    EXPECT_EQ(mStrip->currentHint(), 1);
    EXPECT_EQ(mStrip->hints(), old);
    WaitForSetUp();
    EXPECT_EQ(mStrip->currentHint(), 0);
    EXPECT_TRUE(mStrip->isCorrect());
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{}));
    EXPECT_EQ(States()[0], S::Active);
    EXPECT_EQ(mPool->IdleCount(*mArrowTemplate), old.size());
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 1.0f);  // faded back in
    EXPECT_TRUE(mModel->isVisible());
    EXPECT_TRUE(mToggle->On());

    Swipe(Coords::right);  // the new attempt is matched from the start
    EXPECT_EQ(mStrip->currentHint(), 1);
    EXPECT_TRUE(mStrip->isCorrect());
}

TEST_F(HintsControlTest, AWinFadesTheStripOutAndTheNextLevelStartsWithHintsOff) {
    Play(Snake(11));
    Tap();
    Settle();
    int wins = 0;
    Gameplay::OnWin.Add(EventToken{&wins}, [&](GameplayModel&) {
        ++wins;
        EXPECT_EQ(mStrip->currentHint(), 7);  // the last move advanced the strip first
    });
    for (Coords move : SNAKE) {
        Swipe(move);
    }
    Gameplay::OnWin.Remove(EventToken{&wins});
    ASSERT_EQ(wins, 1);
    EXPECT_FALSE(mModel->isVisible());
    EXPECT_FALSE(mToggle->On());
    Frames(3);
    EXPECT_LT(mGroup->alpha(), 1.0f);  // fading out at once
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);

    Play(Snake(12));
    Settle();
    EXPECT_FALSE(mModel->isVisible());
    EXPECT_FALSE(mToggle->On());
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
    EXPECT_EQ(mStrip->currentHint(), 0);
    EXPECT_EQ(States()[0], S::Active);
    EXPECT_EQ(ArrowImage(0).color(), HintColors(0.1f).uiColor);  // level 12's colour set
    EXPECT_TRUE(mButton->enabled());
}

TEST_F(HintsControlTest, SwipesThatMoveNothingLeaveTheStripAlone) {
    Play(Snake(11));
    Tap();
    Settle();
    Swipe(Coords::left);
    Swipe(Coords::down);
    Settle();
    EXPECT_EQ(mModel->currentMove(), 0);
    EXPECT_TRUE(mModel->isCorrect());
    EXPECT_EQ(mStrip->currentHint(), 0);
    EXPECT_EQ(States()[0], S::Active);
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{}));
}

TEST_F(HintsControlTest, TheButtonIsGoneOnHandcraftedLevelsAndBackOnGeneratedOnes) {
    Play(Snake(11));
    Tap();
    ASSERT_TRUE(mModel->isVisible());
    for (int levelID : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50}) {
        SCOPED_TRACE(levelID);
        Play(HandcraftedLevels::Create(levelID));
        EXPECT_FALSE(mModel->isAvailable());
        EXPECT_FALSE(mButton->enabled());
        EXPECT_FALSE(mButtonImage->enabled());
        Tap();
        EXPECT_FALSE(mModel->isVisible());
        EXPECT_FALSE(mToggle->On());
        Settle();
        EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
    }

    Play(Snake(51));
    EXPECT_TRUE(mButton->enabled());
    EXPECT_TRUE(mButtonImage->enabled());
    EXPECT_FALSE(mToggle->On());
    EXPECT_FALSE(mModel->isVisible());
    Tap();
    EXPECT_TRUE(mModel->isVisible());
}

TEST_F(HintsControlTest, OfTwoQuickRequestsTheLastOnesLevelIsShown) {
    std::shared_ptr<GameplayModel> first = Snake(11);
    Request(first);
    mRunner.RunSeconds(0.3);
    auto map = std::make_unique<Map>(Coords{2, 1});
    map->AddMovable(0, {0, 0});
    Request(
        std::make_shared<GameplayModel>(12, std::move(map), std::vector<Coords>{Coords::right}));
    first.reset();  // only the waiting set-up still holds level 11
    mRunner.RunSeconds(0.35);
    EXPECT_EQ(mStrip->hints().size(), 7u);
    mRunner.RunSeconds(0.3);
    EXPECT_EQ(mStrip->hints().size(), 1u);
    EXPECT_EQ(mModel->currentLevelID(), 12);
    EXPECT_EQ(mPool->IdleCount(*mArrowTemplate), 7u);
}

TEST_F(HintsControlTest, AnInactiveMediatorHearsNothing) {
    Play(Snake(11));
    mMediator->setEnabled(false);
    Swipe(Coords::right);
    Request(Snake(12));
    WaitForSetUp();
    EXPECT_EQ(mModel->currentMove(), 0);
    EXPECT_EQ(mModel->currentLevelID(), 11);
    EXPECT_EQ(mStrip->currentHint(), 0);

    mMediator->setEnabled(true);
    Swipe(Coords::right);  // level 12 is in play; the model still follows level 11's path
    EXPECT_EQ(mStrip->currentHint(), 1);
}

TEST_F(HintsControlTest, AToggleThatSwitchesItselfIsTakenOver) {
    Play(Snake(11));
    LogCapture log;
    Toggle* toggle = nullptr;
    {
        Engine::CreationBatch batch(mEngine);
        RectTransform& rect = Element("Second Button", nullptr, {0.0f, -600.0f}, {200.0f, 200.0f});
        ImageOn(rect);
        Button& button = rect.gameObject().AddComponent<Button>();
        toggle = &rect.gameObject().AddComponent<Toggle>();
        auto& controller = rect.gameObject().AddComponent<HintsButtonController>();
        button.OnClick.Add(&controller, &HintsButtonController::ToggleHints);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_FALSE(toggle->toggleOnClick());
    EXPECT_FALSE(toggle->On());  // shows the model's state from the start

    mEvents->input().Press({270.0f, 780.0f});  // pixel (270, 180), y up
    mEvents->input().Release({270.0f, 780.0f});
    Frames(1);
    EXPECT_TRUE(mModel->isVisible());
    EXPECT_TRUE(toggle->On());
    EXPECT_TRUE(mToggle->On());  // every hints button follows the model
}

}  // namespace
}  // namespace vorlix::testing
