#include <gtest/gtest.h>

#include <cmath>

#include "bench/common/AllocationCounter.h"
#include "board/WallFieldView.h"
#include "core/Direction.h"
#include "input/SwipeController.h"
#include "tests/board/BoardTestSupport.h"

namespace vorlix::testing {
namespace {

// Bottom row is y = 0; block 0 at (0, 0) and block 1 at (3, 5).
const std::vector<std::string> FOUR_BY_SIX = {
    "...1",  //
    ".W..",  //
    "..T.",  //
    "W...",  //
    ".T..",  //
    "0..W",  //
};

TEST_F(BoardTest, BuildsEveryCellAndBlockAtItsPlace) {
    GameplayScreen& screen = Build(FOUR_BY_SIX);
    ASSERT_EQ(screen.size(), Coords(4, 6));
    EXPECT_EQ(screen.colorConfig(), MakeColorSet(0.5f));  // level 1 shows the second set
    RectTransform& content = *screen.ContentTransform();
    EXPECT_EQ(content.anchoredPosition(), Vector2(-195.0f, -325.0f));
    ASSERT_EQ(content.gameObject().childCount(), 24u + 2u);

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 6; ++y) {
            FieldView* view = screen.GetFieldView({x, y});
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->position(), Coords(x, y));
            const FieldType type = mModel->map().GetField({x, y})->type();
            if (type == FieldType::Wall) {
                // A wall on the board's edge reaches past it, beyond its rounded corners.
                const float reach = 130.0f * WallFieldView::EDGE_REACH;
                const float left = x == 0 ? reach : 0.0f;
                const float right = x == 3 ? reach : 0.0f;
                const float bottom = y == 0 ? reach : 0.0f;
                const float top = y == 5 ? reach : 0.0f;
                const RectTransform& rect = *RectTransform::Of(view->gameObject());
                EXPECT_EQ(rect.sizeDelta(), Vector2(130.0f + left + right, 130.0f + bottom + top));
                EXPECT_EQ(PositionOf(*view), Vector2(x * 130.0f + (right - left) * 0.5f,
                                                     y * 130.0f + (top - bottom) * 0.5f));
            } else {
                EXPECT_EQ(PositionOf(*view), Vector2(x * 130.0f, y * 130.0f));
            }
            EXPECT_TRUE(view->gameObject().IsInside(content.gameObject()));
            EXPECT_EQ(dynamic_cast<WallFieldView*>(view) != nullptr, type == FieldType::Wall);
            EXPECT_EQ(dynamic_cast<TeleportFieldView*>(view) != nullptr,
                      type == FieldType::Teleport);
        }
    }
    EXPECT_EQ(screen.GetFieldView({4, 0}), nullptr);
    EXPECT_EQ(screen.GetFieldView({0, -1}), nullptr);
    EXPECT_EQ(PositionOf(*screen.movables()[1]), Vector2(390.0f, 650.0f));

    // Walls are drawn first, beneath every other cell and the blocks.
    for (std::size_t i = 0; i < content.gameObject().childCount(); ++i) {
        const bool isWall = content.gameObject().child(i).GetComponent<WallFieldView>() != nullptr;
        EXPECT_EQ(isWall, i < 3) << i;
    }
    EXPECT_EQ(screen.GetFieldView({0, 2})->GetComponent<Image>()->color(),
              MakeColorSet(0.5f).backgroundColor);
}

// Walls side by side are joined from centre to centre, so that their rounded corners leave
// no board showing between them (a star where four meet); a wall used again on a board where
// it stands alone has no join.
TEST_F(BoardTest, WallsThatMeetAreJoinedAndALoneWallIsNot) {
    // Walls at x 0..1, y 1..2: on the left and top edges, where they reach past the board.
    GameplayScreen& screen = Build({"WW.", "WW.", "..0"});
    const float reach = 130.0f * WallFieldView::EDGE_REACH;
    const auto wallAt = [&screen](Coords at) {
        return dynamic_cast<WallFieldView*>(screen.GetFieldView(at));
    };
    for (const Coords at : {Coords(0, 1), Coords(1, 1), Coords(0, 2), Coords(1, 2)}) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        WallFieldView* wall = wallAt(at);
        ASSERT_NE(wall, nullptr);
        const Vector2 centre = PositionOf(*wall);
        const Vector2 size = RectTransform::Of(wall->gameObject())->sizeDelta();
        Image* right = wall->rightJoin();
        ASSERT_EQ(right != nullptr, at.x == 0);
        if (right != nullptr) {
            const RectTransform& rect = *RectTransform::Of(right->gameObject());
            EXPECT_EQ(rect.sizeDelta(), Vector2(130.0f, size.y));
            EXPECT_FLOAT_EQ(centre.x + rect.anchoredPosition().x, at.x * 130.0f + 65.0f);
            EXPECT_FLOAT_EQ(rect.anchoredPosition().y, 0.0f);
            EXPECT_EQ(right->color(), wall->GetComponent<Image>()->color());
        }
        Image* up = wall->upJoin();
        ASSERT_EQ(up != nullptr, at.y == 1);
        if (up != nullptr) {
            const RectTransform& rect = *RectTransform::Of(up->gameObject());
            EXPECT_EQ(rect.sizeDelta(), Vector2(size.x, 130.0f));
            EXPECT_FLOAT_EQ(centre.y + rect.anchoredPosition().y, at.y * 130.0f + 65.0f);
            EXPECT_FLOAT_EQ(centre.x + rect.anchoredPosition().x,
                            at.x * 130.0f - (at.x == 0 ? reach * 0.5f : 0.0f));
        }
    }

    mEngine.Destroy(screen.gameObject());
    Frames(1);
    GameplayScreen& next = Build({"W.W", "...", "W.0"});
    for (const Coords at : {Coords(0, 0), Coords(0, 2), Coords(2, 2)}) {
        WallFieldView* wall = dynamic_cast<WallFieldView*>(next.GetFieldView(at));
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(wall->rightJoin(), nullptr);
        EXPECT_EQ(wall->upJoin(), nullptr);
    }
}

TEST_F(BoardTest, StartCellsPaintFromTheTopInTheirBlocksColour) {
    GameplayScreen& screen = Build(FOUR_BY_SIX);
    const ColorConfig colors = MakeColorSet(0.5f);
    Frames(30);
    for (auto [cell, base] :
         {std::pair{Coords(0, 0), colors.tile1Color}, std::pair{Coords(3, 5), colors.tile2Color}}) {
        Image& tile = TileAt(screen, cell);
        EXPECT_EQ(tile.fillMethod(), FillMethod::Vertical);
        EXPECT_EQ(tile.fillOrigin(), FillOrigin::Top);
        EXPECT_FLOAT_EQ(tile.fillAmount(), 1.0f);
        EXPECT_NEAR(tile.color().r, base.r, 0.021f);
        EXPECT_NEAR(tile.color().g - tile.color().r, base.g - base.r, 1e-5f);  // same hue
        EXPECT_FLOAT_EQ(tile.color().a, 1.0f);
    }
    EXPECT_FLOAT_EQ(TileAt(screen, {1, 0}).fillAmount(), 0.0f);
}

TEST_F(BoardTest, PaintGrowsFromTheEdgeTheBlockCameFrom) {
    struct Case {
        Coords direction;
        std::vector<std::string> picture;
        Coords entered;
        FillMethod method;
        FillOrigin origin;
    };
    const std::vector<Case> cases = {
        {Coords::right, {"0.", ".."}, {1, 1}, FillMethod::Horizontal, FillOrigin::Left},
        {Coords::left, {".0", ".."}, {0, 1}, FillMethod::Horizontal, FillOrigin::Right},
        {Coords::up, {"..", "0."}, {0, 1}, FillMethod::Vertical, FillOrigin::Bottom},
        {Coords::down, {"0.", ".."}, {0, 0}, FillMethod::Vertical, FillOrigin::Top},
    };
    for (const Case& c : cases) {
        GameplayScreen& screen = Build(c.picture);
        Frames(1);
        mModel->Move(c.direction);
        Image& tile = TileAt(screen, c.entered);
        EXPECT_EQ(tile.fillMethod(), c.method) << DirectionName(c.direction);
        EXPECT_EQ(tile.fillOrigin(), c.origin) << DirectionName(c.direction);
        // At 60 frames per second each frame closes a third of the gap; alpha follows the fill.
        EXPECT_NEAR(tile.fillAmount(), 1.0f / 3.0f, 1e-4f);
        Frames(1);
        EXPECT_NEAR(tile.fillAmount(), 5.0f / 9.0f, 1e-4f);
        EXPECT_FLOAT_EQ(tile.color().a, tile.fillAmount());
        Frames(20);
        EXPECT_EQ(tile.fillAmount(), 1.0f);
        EXPECT_EQ(tile.color().a, 1.0f);
        screen.DestroyScreen();
        Frames(1);
    }
}

TEST_F(BoardTest, AtTenFramesASecondAPaintLandsInOneStep) {
    GameplayScreen& screen = Build({"0.."});
    mRunner.setFixedElapsed(0.1);
    Frames(1);
    mModel->Move(Coords::right);
    EXPECT_EQ(TileAt(screen, {1, 0}).fillAmount(), 1.0f);
}

TEST_F(BoardTest, BlocksGlideToTheirCellAndJumpThroughATeleport) {
    // The block steps onto the teleport at (1, 0) and jumps to its twin at (4, 0).
    GameplayScreen& screen = Build({"0T..T."});
    MovableView& block = *screen.movables()[0];
    Frames(1);
    mModel->Move(Coords::right);
    const Coords landed = mModel->map().movables()[0]->position();
    ASSERT_GE(landed.x, 4) << "the model did not jump";
    EXPECT_EQ(block.position(), landed);
    Frames(1);
    EXPECT_EQ(PositionOf(block), Vector2(landed.x * 130.0f, 0.0f)) << "a jump is not a glide";

    // A plain step glides: a third of the remaining distance per frame at 60 fps.
    GameplayScreen& next = Build({"0.", ".."});
    MovableView& glider = *next.movables()[0];
    Frames(1);
    mModel->Move(Coords::down);
    Frames(1);
    EXPECT_NEAR(PositionOf(glider).y, 130.0f - 130.0f / 3.0f, 1e-3f);
    Frames(60);
    EXPECT_NEAR(PositionOf(glider).y, 0.0f, 1e-2f);
}

TEST_F(BoardTest, DragPreviewsAtHalfStrengthAndClearsOnFailure) {
    // Block 0 at (0, 0), block 1 at (2, 1).
    GameplayScreen& screen = Build({"..1", "0.."});
    Frames(1);
    SwipeController::Instance().OnSwipeMove.Raise({0.5f, 0.1f});
    Image& right0 = TileAt(screen, {1, 0});
    EXPECT_EQ(right0.fillMethod(), FillMethod::Horizontal);
    EXPECT_EQ(right0.fillOrigin(), FillOrigin::Left);
    EXPECT_EQ(screen.mockMoveFields().size(), 1u);  // block 1 is at the edge
    Frames(60);
    EXPECT_EQ(right0.fillAmount(), 0.25f);
    EXPECT_EQ(right0.color().a, 0.25f);
    SwipeController::Instance().OnSwipeMove.Raise({1.0f, 0.0f});
    Frames(60);
    EXPECT_EQ(right0.fillAmount(), 0.5f);

    // Turning upward drops the right-hand preview at once and previews the cells above.
    SwipeController::Instance().OnSwipeMove.Raise({0.0f, 0.6f});
    EXPECT_EQ(right0.fillAmount(), 0.0f);
    EXPECT_EQ(screen.mockMoveDirection(), Coords::up);
    Image& above0 = TileAt(screen, {0, 1});
    EXPECT_EQ(above0.fillOrigin(), FillOrigin::Bottom);
    Frames(60);
    EXPECT_EQ(above0.fillAmount(), 0.3f);

    // Back to the start of the drag: every preview vanishes.
    SwipeController::Instance().OnSwipeMove.Raise({0.0f, 0.0f});
    EXPECT_EQ(above0.fillAmount(), 0.0f);
    EXPECT_TRUE(screen.mockMoveFields().empty());

    SwipeController::Instance().OnSwipeMove.Raise({-0.0f, -0.4f});
    SwipeController::Instance().OnSwipeMove.Raise({0.4f, 0.0f});
    Frames(3);
    SwipeController::Instance().OnSwipeFail.Raise();
    EXPECT_EQ(right0.fillAmount(), 0.0f);
    EXPECT_FALSE(screen.GetFieldView({1, 0})->filled());
}

TEST_F(BoardTest, ASuccessfulSwipeCarriesThePreviewOnToFull) {
    GameplayScreen& screen = Build({"..1", "0.."});
    Frames(1);
    SwipeController::Instance().OnSwipeMove.Raise({0.0f, 1.0f});
    Frames(60);
    Image& above0 = TileAt(screen, {0, 1});
    const Color shade = above0.color();
    ASSERT_EQ(above0.fillAmount(), 0.5f);
    // The move is made before the preview ends, as the swipe's first subscriber does it.
    mModel->Move(Coords::up);
    SwipeController::Instance().OnSwipeSuccess.Raise({0.0f, 1.0f}, Coords::up);
    EXPECT_GT(above0.fillAmount(), 0.5f) << "went on from the preview, not from 0";
    EXPECT_LT(above0.fillAmount(), 1.0f);
    EXPECT_EQ(above0.color().r, shade.r) << "the same block keeps its shade";
    Frames(30);
    EXPECT_EQ(above0.fillAmount(), 1.0f);
}

TEST_F(BoardTest, BlocksLeanTowardTheFingerAndFadeOnAWin) {
    GameplayScreen& screen = Build({"0."});
    MovableView& block = *screen.movables()[0];
    Frames(1);
    const float diagonal = std::sqrt(0.5f);
    SwipeController::Instance().OnSwipeMove.Raise({diagonal, diagonal});
    Frames(120);
    EXPECT_NEAR(PositionOf(block).x, 21.21f, 0.01f);
    // Up is off the board: the block leans only to its cell's rim, its face inside its frame.
    const float rim = (130.0f - RectTransform::Of(block.gameObject())->size().y) * 0.5f;
    EXPECT_NEAR(PositionOf(block).y, rim, 0.01f);
    SwipeController::Instance().OnSwipeMove.Raise({-1.0f, 0.0f});
    Frames(120);
    EXPECT_NEAR(PositionOf(block).x, -rim, 0.01f);
    SwipeController::Instance().OnSwipeFail.Raise();
    Frames(120);
    EXPECT_NEAR(PositionOf(block).x, 0.0f, 1e-3f);

    mModel->Move(Coords::right);  // paints the last cell: a win
    SwipeController::Instance().OnSwipeSuccess.Raise({1.0f, 0.0f}, Coords::right);
    EXPECT_EQ(block.alpha(), 1.0f);
    EXPECT_EQ(block.GetComponent<Image>()->color().a, 1.0f);
    mRunner.RunSeconds(0.125);
    EXPECT_NEAR(block.alpha(), 0.5f, 0.07f);
    EXPECT_LT(PositionOf(block).x, 130.0f) << "still gliding while fading";
    mRunner.RunSeconds(0.125);
    Frames(1);
    EXPECT_EQ(block.alpha(), 0.0f);
    EXPECT_EQ(block.GetComponent<Image>()->color().a, 0.0f);

    // Given back and taken again, the block shows full alpha and no lean.
    screen.DestroyScreen();
    Frames(1);
    GameplayScreen& next = Build({"0."});
    EXPECT_EQ(next.movables()[0], &block);
    EXPECT_EQ(block.alpha(), 1.0f);
    EXPECT_EQ(block.animator()->targetSwipeOffset(), Vector2());
}

TEST_F(BoardTest, ARebuildWithWarmPoolsMakesNoViewObjects) {
    GameplayScreen& first = Build(FOUR_BY_SIX);
    const int made = CopyCounter::sCopies;
    EXPECT_EQ(made, 24 + 2);
    Ref<GameObject> firstObject(&first.gameObject());
    first.DestroyScreen();
    first.DestroyScreen();  // a second call hands nothing back twice
    Frames(1);
    EXPECT_EQ(EmptyFieldPool::Instance().IdleCount(*mCellTemplate), 19u);
    EXPECT_EQ(WallFieldPool::Instance().IdleCount(*mWallTemplate), 3u);
    EXPECT_EQ(TeleportFieldPool::Instance().IdleCount(*mTeleportTemplate), 2u);
    EXPECT_EQ(MovablePool::Instance().IdleCount(*mBlockTemplate), 2u);
    // The screen itself waits, inactive, to be built again.
    ASSERT_TRUE(firstObject);
    EXPECT_FALSE(firstObject->activeInHierarchy());
    EXPECT_EQ(mScreenFactory->IdleScreenCount(), 1u);

    for (int restart = 0; restart < 3; ++restart) {
        GameplayScreen& again = Build(FOUR_BY_SIX);
        EXPECT_EQ(&again, &first) << "restart " << restart;
        EXPECT_TRUE(again.gameObject().activeInHierarchy());
        EXPECT_EQ(CopyCounter::sCopies, made) << "restart " << restart;
        Frames(30);
        // Fresh state: only the start cells are painted, and the screen follows the new model.
        EXPECT_FALSE(again.GetFieldView({1, 0})->filled());
        EXPECT_EQ(TileAt(again, {1, 0}).fillAmount(), 0.0f);
        EXPECT_TRUE(again.GetFieldView({0, 0})->filled());
        EXPECT_EQ(mModel->OnFieldFilled.SubscriberCount(), 1u);
        again.DestroyScreen();
        Frames(1);
    }
    EXPECT_EQ(EmptyFieldPool::Instance().IdleCount(*mCellTemplate), 19u);
}

TEST_F(BoardTest, ALevelChangeWithWarmPoolsAllocatesNothing) {
    std::shared_ptr<GameplayModel> models[2] = {ModelFromPicture(FOUR_BY_SIX, 1),
                                                ModelFromPicture(FOUR_BY_SIX, 2)};
    const auto change = [&](int next) {
        Gameplay::setModel(models[next]);
        GameplayScreen* screen = mScreenFactory->CreateGameplayScreen(*models[next]);
        Frames(3);
        screen->DestroyScreen();
        Frames(1);
    };
    for (int i = 0; i < 4; ++i) {
        change(i % 2);  // pools, screen and every subscriber list reach their size
    }
    const std::int64_t before = bench::AllocationCount();
    change(0);
    change(1);
    // Under AddressSanitizer only operator new is counted; malloc is counted otherwise.
    EXPECT_EQ(bench::AllocationCount() - before, 0) << "malloc counted: " << bench::CountsMalloc();
    Gameplay::setModel(nullptr);
}

TEST_F(BoardTest, TheScreenFollowsOnlyTheModelItWasBuiltFor) {
    GameplayScreen& screen = Build({"0.."});
    std::shared_ptr<GameplayModel> old = mModel;
    screen.DestroyScreen();
    Frames(1);
    Gameplay::setModel(nullptr);  // the hub's own subscriptions go too
    EXPECT_FALSE(old->OnFieldFilled.HasSubscribers());
    EXPECT_FALSE(old->OnMovableMoved.HasSubscribers());
    EXPECT_FALSE(SwipeController::Instance().OnSwipeMove.HasSubscribers());
    EXPECT_FALSE(Gameplay::OnWin.HasSubscribers());
}

}  // namespace
}  // namespace vorlix::testing
