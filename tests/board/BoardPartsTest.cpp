/*
 * Checks the small parts a board is built from: easing curves, colour shading, colour sets by
 * level, the backdrop, pools and their prewarming, wall joins, the teleport ring, field painting
 * and screen removal. The first two tests need no engine. The others run on the BoardTest fixture,
 * handing its templates to pools and calling Frames() to move animations, staged copies and
 * destruction along. Random numbers and colour sets come from shared instances, so the shading and
 * colour-set tests seed or fill them first. Many expected values are worked out by hand, so a
 * changed constant in the board code shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "board/Background.h"
#include "board/ColorUtils.h"
#include "board/Exp.h"
#include "board/ImagePool.h"
#include "input/SwipeController.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "tests/board/BoardTestSupport.h"
#include "screen/ScreenView.h"
#include "ui/Sine.h"

namespace vorlix::testing {
namespace {

TEST(EasingTest, CurvesClampAndHitTheirKnownValues) {
    const float pi = std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(Sine::easeIn(0.5f), 1.0f - std::cos(pi / 4.0f));
    EXPECT_FLOAT_EQ(Sine::easeOut(0.5f), std::sin(pi / 4.0f));
    // Inputs outside 0 to 1 are clamped: -1 gives the start value and 2 the end value, so a timer
    // that overshoots cannot push a tween past its ends.
    EXPECT_EQ(Sine::easeIn(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Sine::easeIn(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Sine::easeOut(2.0f), 1.0f);
    EXPECT_EQ(Sine::easeOut(0.0f), 0.0f);
    EXPECT_EQ(Exp::easeOut(-1.0f), 0.0f);
    // The curve is 1 - 2^(-10t): 0.1 gives 1 - 1/2 and 1.0 gives 1 - 1/1024. It therefore stops
    // just short of 1, and code that needs an exact end value cannot take it from here.
    EXPECT_FLOAT_EQ(Exp::easeOut(0.1f), 0.5f);
    EXPECT_FLOAT_EQ(Exp::easeOut(1.0f), 1.0f - 1.0f / 1024.0f);
    EXPECT_EQ(Exp::easeOut(2.0f), Exp::easeOut(1.0f));
}

TEST(ColorUtilsTest, ShadesByOneDrawKeepingHueAndAlpha) {
    const Color base(0.5f, 0.4f, 0.3f, 0.7f);
    Random::Shared().Seed(7);
    Random reference(7);
    EXPECT_EQ(ColorUtils::RandomizeColor(base, 0.0f), base);
    // The reference generator skips one number by hand. The next values agree only if
    // RandomizeColor took exactly one draw, even with nothing to vary; otherwise every later shade
    // under a fixed seed would shift.
    reference.Next();
    EXPECT_EQ(Random::Shared().Next(), reference.Next()) << "deviation 0 still takes one draw";

    Random::Shared().Seed(11);
    // With the same seed, a deviation of 3 must give the very colour that 1 gives, which shows
    // that deviations are capped at 1.
    const Color wide = ColorUtils::RandomizeColor(base, 3.0f);
    Random::Shared().Seed(11);
    EXPECT_EQ(wide, ColorUtils::RandomizeColor(base, 1.0f));
    for (int i = 0; i < 50; ++i) {
        const Color shade = ColorUtils::RandomizeColor(base, 0.02f);
        EXPECT_LE(std::abs(shade.r - base.r), 0.02f + 1e-6f);
        // One offset is added to red, green and blue alike, so the gaps between channels stay as
        // in the base. The base lies far enough from 0 and 1 that an offset of 0.02 never reaches
        // either limit, which would change the gaps.
        EXPECT_NEAR(shade.g - shade.r, base.g - base.r, 1e-6f);
        EXPECT_NEAR(shade.b - shade.r, base.b - base.r, 1e-6f);
        EXPECT_EQ(shade.a, base.a);
    }
}

// Adds nothing to BoardTest; it gives these tests a suite name of their own while they share its
// engine, templates and helpers.
class PartsTest : public BoardTest {};

TEST_F(PartsTest, ColourSetsRepeatByLevelNumber) {
    auto& manager = ColorConfigManager::Instance();
    std::vector<ColorConfig> sets;
    for (int i = 0; i < 5; ++i) {
        sets.push_back(MakeColorSet(0.1f * static_cast<float>(i)));
    }
    manager.setColorConfigs(sets);
    // The set is picked by level modulo the number of sets: with five, level 5 wraps to index 0
    // and level 6 to index 1. Levels count from 1, so the first level takes the second set.
    for (auto [level, index] : {std::pair{1, 1}, {5, 0}, {6, 1}, {10, 0}}) {
        EXPECT_EQ(manager.GetColorConfig(level), sets[static_cast<std::size_t>(index)]) << level;
    }
    // Addresses are compared, not values: levels 3 and 8 both give index 3 and must refer to the
    // one stored set, not to copies.
    EXPECT_EQ(&manager.GetColorConfig(3), &manager.GetColorConfig(8));

    LogCapture log;
    // With no sets there is nothing to take a modulo by; the lookup falls back to a default set,
    // and setting the empty list and asking for a level log one error between them.
    manager.setColorConfigs({});
    EXPECT_EQ(manager.GetColorConfig(4), ColorConfig());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(PartsTest, BackgroundTakesColourAndBoardSize) {
    RectTransform& rect = Element("Backdrop", nullptr, {}, {10.0f, 10.0f});
    Image& image = ImageOn(rect);
    auto& backdrop = rect.gameObject().AddComponent<Background>();
    backdrop.SetSize({4, 6});
    backdrop.SetColor(Color(0.2f, 0.3f, 0.4f));
    // A cell is 130 units wide and high: 4 * 130 = 520 and 6 * 130 = 780. The size is replaced, so
    // the initial 10 by 10 plays no part.
    EXPECT_EQ(rect.size(), Vector2(520.0f, 780.0f));
    EXPECT_EQ(image.color(), Color(0.2f, 0.3f, 0.4f));
}

TEST_F(PartsTest, PoolsHandOutFirstInFirstOutPerTemplate) {
    GameObject& other = mEngine.CreateTemplate("Other");
    other.AddComponent<RectTransform>();
    other.AddComponent<Image>();
    auto& otherTemplate = other.AddComponent<ImageReusable>();
    GameObject& plain = mEngine.CreateTemplate("Plain");
    plain.AddComponent<RectTransform>();
    plain.AddComponent<Image>();
    auto& plainTemplate = plain.AddComponent<ImageReusable>();

    GameObject& poolObject = mEngine.CreateObject("Images");
    auto& pool = poolObject.AddComponent<ImagePool>();
    pool.Prewarm(plainTemplate, 3);
    ASSERT_EQ(pool.IdleCount(plainTemplate), 3u);
    std::vector<ImageReusable*> taken;
    // Three copies are waiting and four are asked for, so the last one has to be made on demand.
    for (int i = 0; i < 4; ++i) {
        taken.push_back(&pool.GetInstance(plainTemplate));
        EXPECT_TRUE(taken.back()->gameObject().activeSelf());
        EXPECT_EQ(taken.back()->blueprint(), &plainTemplate);
    }
    EXPECT_EQ(taken[3]->gameObject().parent(), nullptr) << "a new copy starts at the root";
    EXPECT_EQ(pool.IdleCount(plainTemplate), 0u);
    ImageReusable& stranger = pool.GetInstance(otherTemplate);
    EXPECT_EQ(stranger.blueprint(), &otherTemplate);

    // The shuffled order tells a queue from a stack: given back as 2, 0, 3, 1, a stack would hand
    // out 1 first.
    for (int i : {2, 0, 3, 1}) {
        pool.ReleaseInstance(*taken[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(taken[static_cast<std::size_t>(i)]->gameObject().activeSelf());
        EXPECT_EQ(taken[static_cast<std::size_t>(i)]->gameObject().parent(), &poolObject);
    }
    EXPECT_EQ(pool.IdleCount(plainTemplate), 4u);
    EXPECT_EQ(pool.IdleCount(otherTemplate), 0u);
    for (int i : {2, 0, 3, 1}) {
        EXPECT_EQ(&pool.GetInstance(plainTemplate), taken[static_cast<std::size_t>(i)]);
    }
    // The stranger was never given back, so its template has no idle copy and a second one must be
    // made.
    EXPECT_NE(&pool.GetInstance(otherTemplate), &stranger);

    // An instance the pool never made is refused before anything changes.
    LogCapture log;
    GameObject& loose = mEngine.CreateObject("Loose");
    loose.AddComponent<RectTransform>();
    auto& looseReusable = loose.AddComponent<ImageReusable>();
    pool.ReleaseInstance(looseReusable);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(loose.activeSelf());
    EXPECT_EQ(loose.parent(), nullptr);
}

TEST_F(PartsTest, PrewarmListStopsAtAnEntryOfTheWrongType) {
    LogCapture log;
    // The list is scene data: set on a template, read when the copy is created.
    GameObject& poolTemplate = mEngine.CreateTemplate("BlockPool");
    poolTemplate.AddComponent<MovablePool>().setPrewarmList({{Ref<Reusable>(mBlockTemplate), 2},
                                                             {Ref<Reusable>(mCellTemplate), 5},
                                                             {Ref<Reusable>(mBlockTemplate), 4}});
    // The block pool makes the first entry's two copies, meets a cell template it cannot hold and
    // stops there. The last entry's four are never made, so the count is 2 and not 6.
    auto& warmed = mEngine.Instantiate(*poolTemplate.GetComponent<MovablePool>());
    EXPECT_EQ(warmed.IdleCount(*mBlockTemplate), 2u);
    EXPECT_EQ(CopyCounter::sCopies, 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Copies past what the pool makes as it is created come a few a frame, across the entries,
// and stop at what the list asks for.
TEST_F(PartsTest, PrewarmListMakesTheLaterCopiesAFewAFrame) {
    GameObject& poolTemplate = mEngine.CreateTemplate("BlockPool");
    // Each entry gives the copies made at creation, then those left for later: 1 + 0 at once and 3
    // + 3 pending, 7 in the end.
    poolTemplate.AddComponent<MovablePool>().setPrewarmList(
        {{Ref<Reusable>(mBlockTemplate), 1, 3}, {Ref<Reusable>(mBlockTemplate), 0, 3}});
    auto& pool = mEngine.Instantiate(*poolTemplate.GetComponent<MovablePool>());
    EXPECT_EQ(pool.IdleCount(*mBlockTemplate), 1u);
    EXPECT_EQ(pool.PendingPrewarm(), 6);
    // Four copies come per frame: 1 + 4 = 5, then the remaining two make 7, and five more frames
    // add nothing. Four is more than one entry's three, so a single frame's batch runs on into the
    // other entry.
    for (const auto& [frames, idle] : {std::pair{1, 5u}, {1, 7u}, {5, 7u}}) {
        Frames(frames);
        EXPECT_EQ(pool.IdleCount(*mBlockTemplate), idle);
    }
    EXPECT_EQ(pool.PendingPrewarm(), 0);
    EXPECT_EQ(CopyCounter::sCopies, 7);
}

// A wall template given its joins hands each copy joins of its own: building a board where
// walls meet then shows them without making any.
TEST_F(PartsTest, WallCopiesBringTheirOwnJoins) {
    auto* wallTemplate = mWallTemplate->GetComponent<WallFieldView>();
    wallTemplate->AddJoins();
    GameObject& templateObject = mWallTemplate->gameObject();
    ASSERT_EQ(templateObject.childCount(), 2u);

    GameplayScreen& screen = Build({"WW.", "...", "..0"});
    // Rows are written top first while y counts upwards, so {0, 2} is the top left wall, with its
    // only wall neighbour on the right.
    auto* wall = dynamic_cast<WallFieldView*>(screen.GetFieldView({0, 2}));
    ASSERT_NE(wall, nullptr);
    // Still two children after the board is built: the right join shown is one that came with the
    // copy, not an extra one.
    EXPECT_EQ(wall->gameObject().childCount(), 2u);
    Image* right = wall->rightJoin();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->gameObject().parent(), &wall->gameObject());
    EXPECT_EQ(wall->upJoin(), nullptr) << "no wall above: its join stays hidden";
    for (std::size_t i = 0; i < templateObject.childCount(); ++i) {
        EXPECT_FALSE(templateObject.child(i).activeSelf());
    }
}

TEST_F(PartsTest, TeleportRingPulsesWithGameTime) {
    GameObject& poolObject = mEngine.CreateObject("Teleports");
    auto& pool = poolObject.AddComponent<TeleportFieldPool>();
    TeleportFieldReusable& cell = pool.GetInstance(*mTeleportTemplate);
    auto* animator = cell.GetComponent<TeleportFieldAnimator>();
    RectTransform& ring = *RectTransform::Of(*cell.gameObject().FindChild("Ring"));
    Image& ringImage = *ring.gameObject().GetComponent<Image>();
    animator->UpdateRing(0.0);
    EXPECT_FLOAT_EQ(ring.localScale().x, TeleportFieldAnimator::RING_MAX_SCALE);
    EXPECT_FLOAT_EQ(ringImage.color().a, 0.0f);
    // The pulse lasts 1.25 seconds, so 5/8 is its middle: the ring is down to half its largest
    // scale and its alpha is up to 1 - 2^-5 = 31/32. Passing the time in directly avoids running
    // frames.
    animator->UpdateRing(5.0 / 8.0);
    EXPECT_NEAR(ring.localScale().x, TeleportFieldAnimator::RING_MAX_SCALE * 0.5f, 1e-5f);
    EXPECT_NEAR(ring.localScale().y, TeleportFieldAnimator::RING_MAX_SCALE * 0.5f, 1e-5f);
    EXPECT_NEAR(ringImage.color().a, 1.0f - 1.0f / 32.0f, 1e-5f);
    // One full period later the ring must look as it did at 5/8, which proves that the pulse
    // repeats.
    animator->UpdateRing(1.25 + 5.0 / 8.0);
    EXPECT_NEAR(ring.localScale().x, TeleportFieldAnimator::RING_MAX_SCALE * 0.5f, 1e-4f);

    // The teleport's front images take the level's background colour.
    const ColorConfig colors = MakeColorSet(0.3f);
    cell.teleportFieldView()->SetColors(colors);
    EXPECT_EQ(cell.gameObject().FindChild("Front")->GetComponent<Image>()->color(),
              colors.backgroundColor);
}

TEST_F(PartsTest, FieldViewsPaintOnceAndPreviewOnlyWhileUnpainted) {
    GameObject& poolObject = mEngine.CreateObject("Cells");
    auto& pool = poolObject.AddComponent<EmptyFieldPool>();
    EmptyFieldView& view = *pool.GetInstance(*mCellTemplate).emptyFieldView();
    view.Reset();
    const ColorConfig colors = MakeColorSet(0.2f);
    Image& tile = Tile(view);

    // A preview at 0.6 then a paint by the same block keeps its shade and grows on.
    EXPECT_TRUE(view.MockFill(Coords::left, colors, 1, 0.6f));
    Frames(60);
    // A preview covers half of the amount asked for, 0.6 * 0.5 = 0.3, and after 60 frames rests
    // exactly there.
    EXPECT_EQ(tile.fillAmount(), 0.3f);
    const Color shade = tile.color();
    view.Fill(Coords::left, colors, 1);
    Frames(1);
    // The paint carries on from 0.3 instead of starting again at 0, so the player sees no jump
    // back; the unchanged red channel shows that no new shade was drawn.
    EXPECT_GT(tile.fillAmount(), 0.3f);
    EXPECT_LT(tile.fillAmount(), 1.0f);
    EXPECT_EQ(tile.color().r, shade.r);
    Frames(30);
    EXPECT_EQ(tile.fillAmount(), 1.0f);

    // Painted: another paint, a preview and a reset of the preview change nothing.
    view.Fill(Coords::up, colors, 0);
    // The first paint, moving left, fills from the right edge. Had the upward paint been accepted,
    // the origin would have changed.
    EXPECT_EQ(tile.fillOrigin(), FillOrigin::Right);
    EXPECT_FALSE(view.MockFill(Coords::up, colors, 0, 1.0f));
    view.ResetFill();
    EXPECT_EQ(tile.fillAmount(), 1.0f);

    // After Reset the view is clean and the next paint picks a new shade.
    view.Reset();
    EXPECT_FALSE(view.filled());
    EXPECT_EQ(tile.fillAmount(), 0.0f);
    // -1 means no block has touched the view. The id has to be cleared with the fill, since a
    // block's shade is kept for its return.
    EXPECT_EQ(view.animator()->movableID(), -1);

    // A preview reset drops fill and alpha in the same frame; the same block's shade returns.
    view.MockFill(Coords::right, colors, 1, 1.0f);
    const Color previewShade = tile.color();
    Frames(10);
    view.ResetFill();
    EXPECT_EQ(tile.fillAmount(), 0.0f);
    EXPECT_EQ(tile.color().a, 0.0f);
    // The fill task must be stopped too; left running, it would fill the tile again on the next
    // frames.
    EXPECT_FALSE(view.animator()->fillTaskRunning());
    view.MockFill(Coords::right, colors, 1, 1.0f);
    EXPECT_EQ(tile.color().r, previewShade.r);

    // Given back mid-animation, the view drops its tile.
    pool.ReleaseInstance(*view.GetComponent<EmptyFieldReusable>());
    EXPECT_EQ(tile.fillAmount(), 0.0f);
}

TEST_F(PartsTest, WallsCountAsPaintedAndBlocksKeepTheirAlpha) {
    GameObject& poolObject = mEngine.CreateObject("Walls");
    WallFieldView& wall =
        *poolObject.AddComponent<WallFieldPool>().GetInstance(*mWallTemplate).wallFieldView();
    wall.Reset();
    // A wall reports itself painted straight after Reset, and so it refuses previews as a painted
    // cell does.
    EXPECT_TRUE(wall.filled());
    EXPECT_FALSE(wall.MockFill(Coords::up, ColorConfig(), 0, 1.0f));

    MovableView& block = *MovablePool::Instance().GetInstance(*mBlockTemplate).movableView();
    block.setAlpha(0.4f);
    // The colour passed in has alpha 1, yet the block keeps 0.4: setColor changes only the shade,
    // so recolouring a faded block does not make it opaque again.
    block.setColor(Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(block.color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(block.GetComponent<Image>()->color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(PartsTest, DestroyScreenWithoutHandlersJustDestroys) {
    GameObject& object = mEngine.CreateObject("Plain screen");
    object.AddComponent<RectTransform>();
    auto& group = object.AddComponent<CanvasGroup>();
    auto& screen = object.AddComponent<ScreenView>();
    EXPECT_EQ(screen.group(), &group);
    EXPECT_EQ(screen.rectTransform(), RectTransform::Of(object));
    // The Ref turns false once its object is gone, so it can be tested after the frame that
    // follows DestroyScreen, when the plain references above must no longer be used.
    Ref<GameObject> ref(&object);
    screen.DestroyScreen();
    Frames(1);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace vorlix::testing
