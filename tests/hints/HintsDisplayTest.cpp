/*
 * Builds strips of hint arrows with the real factory and pool, hands them straight to the strip
 * view, and checks what the player would see: rotation, colour, place, fade and state. No level is
 * requested here, so the strip changes when a test calls Initialize, Show, Hide or AnimateMove
 * itself. Fades and slides run on frame time: a few frames show them midway, and Settle() shows
 * where they end. Arrows are pooled, so several tests also count the idle ones after a strip is
 * replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/base/Log.h"
#include "tests/hints/HintsFixture.h"

namespace vorlix::testing {
namespace {

using S = HintState;

class HintsDisplayTest : public HintsTest {
protected:
    void Build(const std::vector<Coords>& moves) {
        mStrip->Initialize(mFactory->CreateHints(moves, HintColors(0.3f)));
    }
};

TEST_F(HintsDisplayTest, ArrowsAreTurnedTowardTheirMovesAndTakeTheLevelsColour) {
    const std::vector<Coords> moves{Coords::right, Coords::up, Coords::left, Coords::down};
    Build(moves);
    // Degrees run counter-clockwise from right. Down must be -90, since the comparison is on plain
    // numbers and 270 would fail.
    const float expected[] = {0.0f, 90.0f, 180.0f, -90.0f};
    ASSERT_EQ(mStrip->hints().size(), moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(HintViewFactory::GetRotation(moves[i]), expected[i]);
        EXPECT_FLOAT_EQ(ArrowRect(i).rotation(), expected[i]);
        EXPECT_EQ(Arrow(i).hintView()->baseColor(), HintColors(0.3f).uiColor);
        EXPECT_EQ(ArrowImage(i).sprite(), Sprite::Arrow);
        // In a row one arrow width apart, in solution order, under the container.
        EXPECT_EQ(ArrowRect(i).anchoredPosition(), (Vector2{100.0f * static_cast<float>(i), 0}));
        EXPECT_EQ(ArrowRect(i).parentRect(), mContainer);
        EXPECT_EQ(ArrowRect(i).siblingIndex(), i);
    }
}

TEST_F(HintsDisplayTest, HideKeepsThePlaceAndShowFadesBackInThere) {
    Build(SNAKE);
    mStrip->Show();
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 1.0f);
    // One correct move shifts the container by one arrow, to x = -100. Hide() follows at once, so
    // the slide has to reach its end while the strip fades out.
    mStrip->AnimateMove(true);
    mStrip->Hide();
    Frames(3);
    EXPECT_GT(mGroup->alpha(), 0.0f);  // fading, not cut
    EXPECT_LT(mGroup->alpha(), 1.0f);
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
    EXPECT_EQ(mStrip->currentHint(), 1);
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
    EXPECT_EQ(States()[1], S::Active);

    mStrip->Show();
    Settle();
    EXPECT_FLOAT_EQ(mGroup->alpha(), 1.0f);
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{-100.0f, 0.0f}));
}

TEST_F(HintsDisplayTest, ANewStripDuringASlideStaysAtItsFirstArrow) {
    Build(SNAKE);
    mStrip->Show();
    Settle();
    mStrip->AnimateMove(true);
    mStrip->AnimateMove(true);
    Frames(2);  // sliding toward (-200, 0)
    // A copy of the list, because the next Build replaces the strip's own and the old arrows are
    // inspected afterwards.
    const std::vector<Ref<HintReusable>> old = mStrip->hints();
    // The new arrows are made before Initialize releases the old ones. The seven old arrows
    // therefore cannot be reused here and end up idle; emptying the strip later adds these two,
    // making nine.
    Build({Coords::up, Coords::down});
    Settle();
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{}));
    EXPECT_FLOAT_EQ(mGroup->alpha(), 0.0f);
    EXPECT_EQ(States(), (std::vector<S>{S::Active, S::Inactive}));
    EXPECT_FLOAT_EQ(ArrowImage(0).color().a, 1.0f);
    // The old arrows went back to the pool, idle.
    EXPECT_EQ(mPool->IdleCount(*mArrowTemplate), SNAKE.size());
    for (const Ref<HintReusable>& hint : old) {
        EXPECT_FALSE(hint->gameObject().activeSelf());
        EXPECT_EQ(hint->gameObject().parent(), &mPool->gameObject());
    }

    // An empty strip stands at (0, 0) and gives the arrows back too.
    mStrip->Show();
    mStrip->AnimateMove(true);
    mStrip->Initialize({});
    Settle();
    EXPECT_TRUE(mStrip->hints().empty());
    EXPECT_EQ(mContainer->anchoredPosition(), (Vector2{}));
    EXPECT_EQ(mPool->IdleCount(*mArrowTemplate), SNAKE.size() + 2);
}

TEST_F(HintsDisplayTest, ReusedArrowsAreTurnedAndRecolouredAfresh) {
    Build({Coords::up});
    mStrip->AnimateMove(false);  // the up arrow is now the upright incorrect mark
    Settle();
    EXPECT_FLOAT_EQ(ArrowRect(0).rotation(), 0.0f);
    // Emptying the strip first puts its arrow back in the pool. Without this step CreateHints
    // would run while the arrow was still in use and would need a second one.
    Build({});
    mStrip->Initialize(mFactory->CreateHints({Coords::left}, HintColors(0.7f)));
    EXPECT_EQ(mPool->IdleCount(*mArrowTemplate), 0u);  // the same arrow again
    EXPECT_FLOAT_EQ(ArrowRect(0).rotation(), 180.0f);
    EXPECT_EQ(ArrowImage(0).sprite(), Sprite::Arrow);
    EXPECT_EQ(ArrowImage(0).color(), HintColors(0.7f).uiColor);
    EXPECT_FLOAT_EQ(ArrowRect(0).localScale().x, HintView::ENLARGED_SCALE);
}

TEST_F(HintsDisplayTest, WithoutATemplateNothingIsMade) {
    LogCapture log;
    mFactory->setHintViewTemplate(nullptr);
    EXPECT_TRUE(mFactory->CreateHints(SNAKE, HintColors(0.3f)).empty());
    EXPECT_EQ(mFactory->CreateHintView(Coords::up, HintColors(0.3f)), nullptr);
    // Two errors in total: the seven-move list is reported once, not per move, and the single view
    // once.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

}  // namespace
}  // namespace vorlix::testing
