// The board answering real drags: pointer events through the event system, the swipe
// recogniser and the move applier of the board's input surface.
#include <gtest/gtest.h>

#include "input/InputSurface.h"
#include "input/SwipeController.h"
#include "platform/device/Device.h"
#include "tests/board/BoardTestSupport.h"

namespace vorlix::testing {
namespace {

// At 100 dpi a full swipe (0.2 inch) is 20 pixels.
class SwipePreviewTest : public BoardTest {
protected:
    SwipePreviewTest() {
        mEngine.AddSystem(std::make_unique<HeadlessDevice>()).setDpi(100.0f);
        mEvents->setDragThreshold(0.5f);
        // The move applier subscribes first, as in the scene: before any board exists.
        InputSurface::Create(mCanvas->gameObject());
    }

    static constexpr Vector2 START{270.0f, 480.0f};
};

TEST_F(SwipePreviewTest, HalfLengthDragPreviewsAQuarterAndTurnsWithTheFinger) {
    GameplayScreen& screen = Build({"...", "0.."});
    Frames(1);
    Image& right = TileAt(screen, {1, 0});
    Image& above = TileAt(screen, {0, 1});

    BeginAt(START);
    MoveTo(START + Vector2{10.0f, 0.0f});
    Frames(60);
    EXPECT_EQ(right.fillOrigin(), FillOrigin::Left);
    EXPECT_NEAR(right.fillAmount(), 0.25f, 1e-6f);

    MoveTo(START + Vector2{0.0f, 20.0f});  // turned upward without lifting
    EXPECT_EQ(right.fillAmount(), 0.0f);
    Frames(60);
    EXPECT_NEAR(above.fillAmount(), 0.5f, 1e-6f);

    ReleaseAt(START + Vector2{0.0f, 2.0f});  // too short to count
    EXPECT_EQ(above.fillAmount(), 0.0f);
    EXPECT_EQ(right.fillAmount(), 0.0f);
    EXPECT_FALSE(screen.GetFieldView({0, 1})->filled());
    EXPECT_EQ(mModel->map().movables()[0]->position(), Coords(0, 0));
}

TEST_F(SwipePreviewTest, TheMoveIsMadeBeforeThePreviewEnds) {
    GameplayScreen& screen = Build({"...", "0.."});
    Frames(1);
    Image& right = TileAt(screen, {1, 0});
    BeginAt(START);
    MoveTo(START + Vector2{20.0f, 0.0f});
    Frames(60);
    ASSERT_NEAR(right.fillAmount(), 0.5f, 1e-6f);
    ReleaseAt(START + Vector2{20.0f, 0.0f});
    EXPECT_EQ(mModel->map().movables()[0]->position(), Coords(1, 0));
    EXPECT_TRUE(screen.GetFieldView({1, 0})->filled());
    EXPECT_GT(right.fillAmount(), 0.5f) << "the painted preview goes on, not back to 0";
    Frames(30);
    EXPECT_EQ(right.fillAmount(), 1.0f);
    EXPECT_EQ(screen.movables()[0]->position(), Coords(1, 0));
}

}  // namespace
}  // namespace vorlix::testing
