/*
 * Checks how presses on the selector's two arrows become a chosen level, and when that level is
 * loaded. Build makes a scene from two stored numbers, the pointer helpers press window pixels,
 * and the time helpers move the clocks. A tap steps by one level and a hold jumps to the end of
 * the range. Both change the label and the stored level at once, while the gameplay request waits
 * for a quiet time. The tests read the label, the preferences, the generator's list and the lists
 * filled by event handlers, so Build has to run first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "flow/LevelGenerator.h"
#include "flow/PlayerPrefsService.h"
#include "input/ClickController.h"
#include "input/SwipeController.h"
#include "platform/storage/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "tests/core/BoardPicture.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "ui/LevelButtons.h"
#include "ui/LevelButtonsMediator.h"

namespace vorlix::testing {
namespace {

// Delivers every asked-for level at once and remembers what was asked.
class InstantGenerator : public LevelGenerator {
public:
    // The id is recorded before the event is raised, so `asked` keeps the right order even if a
    // listener asks for another level inside this call. The level arrives before GenerateLevel
    // returns, so no test has to wait for generation.
    void GenerateLevel(std::int32_t levelID) override {
        asked.push_back(levelID);
        RaiseGenerated(ModelFromPicture({"0.", ".."}, levelID));
    }
    std::vector<std::int32_t> asked;
};

// Window pixels (y down) as the pointer gives them; the canvas is drawn at half its units.
constexpr Vector2 LEFT_PIXEL{195.0f, 480.0f};
// The selector sits at the window's middle, 270 by 480. An arrow 150 canvas units to the side is
// 75 pixels away, which gives x = 195 and x = 345. The board lies 300 units down, so 150 pixels
// lower, at y = 630. These numbers must change together with the positions in Build.
constexpr Vector2 RIGHT_PIXEL{345.0f, 480.0f};
constexpr Vector2 BOARD_PIXEL{270.0f, 630.0f};
// 420 pixels above the middle are 840 canvas units, well outside the selector (120 high) and the
// board below it.
constexpr Vector2 EMPTY_PIXEL{270.0f, 60.0f};

// The selector in a scene with the flow controller, an instant generator and a board element
// that hears swipes and taps. The preferences are set before the scene is built.
class LevelButtonsTest : public UiTest {
protected:
    // The model is reached through a static, so a level left here would still be loaded when the
    // next test starts.
    ~LevelButtonsTest() override { Gameplay::setModel(nullptr); }

    // Fills in the fixture's pointers, which are null until then. Each test calls it once and then
    // runs one frame before its first check. currentLevel is the level the selector opens on,
    // savedLevel the highest one it may reach.
    void Build(int currentLevel, int savedLevel) {
        Gameplay::setModel(nullptr);
        mEngine.prefs().SetInt(PlayerPrefsService::CURRENT_LEVEL_KEY, currentLevel);
        mEngine.prefs().SetInt(PlayerPrefsService::SAVED_LEVEL_KEY, savedLevel);
        // The batch stays open until Build returns, so the arrows, the label and the handlers are
        // all attached within it.
        Engine::CreationBatch batch(mEngine);
        GameObject& root = mCanvas->gameObject();

        mGenerator = &mEngine.CreateObject("Generator").AddComponent<InstantGenerator>();
        mFlow = &mEngine.CreateObject("Flow").AddComponent<GameflowController>();
        // Added before the first frame, so the request for the starting level is recorded too:
        // Build(7, 9) leaves {7} in mRequests.
        mFlow->OnGameplayRequest.Add(
            [this](GameplayModel& model) { mRequests.push_back(model.levelID()); });

        RectTransform& board = Element("Board", &root, {0.0f, -300.0f}, {400.0f, 200.0f});
        ImageOn(board);
        mSwipe = &board.gameObject().AddComponent<SwipeController>();
        mClick = &board.gameObject().AddComponent<ClickController>();
        mClick->OnClick.Add([this] { ++mBoardTaps; });

        RectTransform& selector = Element("LevelSelector", &root, {}, {500.0f, 120.0f});
        mButtons = &selector.gameObject().AddComponent<LevelButtons>();
        mMediator = &selector.gameObject().AddComponent<LevelButtonsMediator>();
        mLeft = &ArrowOn(
            Element(LevelButtons::LEFT_BUTTON_NAME, &selector.gameObject(), {-150.0f, 0.0f}));
        mRight = &ArrowOn(
            Element(LevelButtons::RIGHT_BUTTON_NAME, &selector.gameObject(), {150.0f, 0.0f}));
        mText = &Element("LevelID", &selector.gameObject()).gameObject().AddComponent<Text>();
        mButtons->setLeftBtn(mLeft);
        mButtons->setRightBtn(mRight);
        mButtons->setLevelIDText(mText);
        mButtons->OnJumpSound.Add([this] { ++mJumpSounds; });
        mButtons->OnSwitchEnd.Add([this](int levelID) { mSettled.push_back(levelID); });
    }

    Button& ArrowOn(RectTransform& rect) {
        ImageOn(rect);
        return rect.gameObject().AddComponent<Button>();
    }

    // Press and release fall in the same frame, so no game time passes between them and a tap
    // cannot turn into a hold.
    void Tap(Vector2 pixel) {
        mEvents->input().Press(pixel);
        mEvents->input().Release(pixel);
        Frames(1);
    }

    void Press(Vector2 pixel) {
        mEvents->input().Press(pixel);
        Frames(1);
    }

    // Moves first, so the pointer can be let go at another place than where it was pressed.
    void Release(Vector2 pixel) {
        mEvents->input().Move(pixel);
        mEvents->input().Release(pixel);
        Frames(1);
    }

    void RunSeconds(double seconds) { mRunner.RunSeconds(seconds); }
    // Frames in which only real time passes, as while the game's clock is held still.
    void RunRealSeconds(double seconds) {
        // The small margin absorbs rounding in the sum of sixtieths; without it 0.1 s could run
        // seven frames instead of six.
        for (double passed = 0.0; passed < seconds - 1e-9; passed += 1.0 / 60.0) {
            mRunner.clock().Advance(1.0 / 60.0);
            mEngine.RunFrame(0.0);
        }
    }

    int LoadedLevel() const { return Gameplay::model() ? Gameplay::model()->levelID() : -1; }
    int StoredCurrentLevel() {
        return mEngine.prefs().GetInt(PlayerPrefsService::CURRENT_LEVEL_KEY, -1);
    }
    // True only when both are on. A false result may mean that just one is off, so the swipe and
    // tap test also tries each of them on its own.
    bool InputOn() const { return mSwipe->enabled() && mClick->enabled(); }

    InstantGenerator* mGenerator = nullptr;
    GameflowController* mFlow = nullptr;
    SwipeController* mSwipe = nullptr;
    ClickController* mClick = nullptr;
    LevelButtons* mButtons = nullptr;
    LevelButtonsMediator* mMediator = nullptr;
    Button* mLeft = nullptr;
    Button* mRight = nullptr;
    Text* mText = nullptr;
    // Ids of the levels the flow controller asked to play, the starting one included.
    std::vector<int> mRequests;
    // Ids passed to OnSwitchEnd, one for each choice that came to rest.
    std::vector<int> mSettled;
    int mBoardTaps = 0;
    int mJumpSounds = 0;
};

TEST_F(LevelButtonsTest, ShowsTheStoredLevelWithArrowsOpenWithinRange) {
    Build(7, 9);
    Frames(1);
    EXPECT_EQ(mText->text(), "#7");
    EXPECT_TRUE(mLeft->interactable());
    EXPECT_TRUE(mRight->interactable());
    EXPECT_EQ(LoadedLevel(), 7);
    EXPECT_EQ(mRequests, std::vector<int>{7});
    EXPECT_TRUE(InputOn());
}

TEST_F(LevelButtonsTest, TapsStepUntilTheHighestLevelThenSettleAfterTheQuietTime) {
    Build(7, 9);
    Frames(1);
    Tap(RIGHT_PIXEL);
    EXPECT_EQ(mText->text(), "#8");
    EXPECT_EQ(StoredCurrentLevel(), 8);
    Tap(RIGHT_PIXEL);
    EXPECT_EQ(mText->text(), "#9");
    EXPECT_FALSE(mRight->interactable());
    Tap(RIGHT_PIXEL);  // the arrow is closed: no press, no click
    EXPECT_EQ(mText->text(), "#9");
    EXPECT_EQ(mGenerator->asked, (std::vector<std::int32_t>{7, 8, 9}));
    EXPECT_EQ(StoredCurrentLevel(), 9);

    // The quiet time counts from the last step, not from the closed arrow's tap.
    RunSeconds(0.45);
    // The closed arrow's tap took a frame, so about 0.47 s have passed since the last step here
    // and about 0.57 s after the next run. The quiet time ends between the two.
    EXPECT_TRUE(mSettled.empty());
    // Level 9 has been generated and stored by now, but the level in play stays 7 until the choice
    // settles.
    EXPECT_EQ(LoadedLevel(), 7);
    RunSeconds(0.1);
    EXPECT_EQ(mSettled, std::vector<int>{9});
    Frames(1);
    EXPECT_EQ(LoadedLevel(), 9);
    // Level 8 was generated but never requested for play, because the second step came within the
    // quiet time.
    EXPECT_EQ(mRequests, (std::vector<int>{7, 9}));
    EXPECT_FALSE(mButtons->switchingInProgress());
}

TEST_F(LevelButtonsTest, EachTapRestartsTheQuietTime) {
    Build(5, 9);
    Frames(1);
    // The loop lasts more than 1.2 s in total, far longer than one quiet time, yet nothing settles
    // because each gap is only 0.4 s. The last gap plus 0.2 s is long enough, and 5 - 3 = 2 is the
    // single result.
    for (int i = 0; i < 3; ++i) {
        Tap(LEFT_PIXEL);
        RunSeconds(0.4);
        EXPECT_TRUE(mSettled.empty()) << "tap " << i;
    }
    RunSeconds(0.2);
    EXPECT_EQ(mSettled, std::vector<int>{2});
    Frames(1);
    EXPECT_EQ(LoadedLevel(), 2);
}

TEST_F(LevelButtonsTest, QuietTimeIsRealTimeAndTheHoldIsGameTime) {
    Build(5, 9);
    Frames(1);
    Press(RIGHT_PIXEL);
    // Long enough for both the hold and the quiet time if they ran on the real clock alone.
    RunRealSeconds(1.0);
    EXPECT_EQ(mText->text(), "#5");  // no game time: no jump
    EXPECT_TRUE(mSettled.empty());   // still held: no settling
    Release(RIGHT_PIXEL);
    // The hold never completed, so letting go on the arrow counts as a plain click and steps by
    // one.
    EXPECT_EQ(mText->text(), "#6");
    RunRealSeconds(0.45);
    EXPECT_TRUE(mSettled.empty());
    RunRealSeconds(0.1);
    EXPECT_EQ(mSettled, std::vector<int>{6});
}

TEST_F(LevelButtonsTest, TapOnTheLeftArrowAtLevelTwoClosesItAtOne) {
    Build(2, 4);
    Frames(1);
    Tap(LEFT_PIXEL);
    EXPECT_EQ(mText->text(), "#1");
    EXPECT_FALSE(mLeft->interactable());
    EXPECT_TRUE(mRight->interactable());
}

// One hold on an arrow: the starting level, the highest level, the arrow held and the level it has
// to land on, which is 1 on the left and `saved` on the right.
struct HoldCase {
    const char* name;
    int current;
    int saved;
    bool left;
    int expected;
};

class LevelButtonsHoldTest : public LevelButtonsTest,
                             public ::testing::WithParamInterface<HoldCase> {};

TEST_P(LevelButtonsHoldTest, HoldingJumpsWithTheClickSoundAndSettlesLater) {
    const HoldCase& c = GetParam();
    const Vector2 pixel = c.left ? LEFT_PIXEL : RIGHT_PIXEL;
    Build(c.current, c.saved);
    Frames(1);
    Press(pixel);
    EXPECT_TRUE(mButtons->switchingInProgress());
    // With the frame run by Press this makes about 0.27 s, still short of the hold; the next 0.1 s
    // passes it.
    RunSeconds(0.25);
    EXPECT_EQ(mText->text(), "#" + std::to_string(c.current));
    RunSeconds(0.1);
    EXPECT_EQ(mText->text(), "#" + std::to_string(c.expected));
    EXPECT_EQ(mJumpSounds, 1);
    EXPECT_EQ(StoredCurrentLevel(), c.expected);
    // The jump ends at the limit of the range, so the held arrow has nowhere further to go and
    // closes.
    EXPECT_FALSE(c.left ? mLeft->interactable() : mRight->interactable());

    Release(pixel);  // the arrow closed under the finger: its release steps nothing
    EXPECT_EQ(mText->text(), "#" + std::to_string(c.expected));
    // The levels between are skipped: holding left from 12 asks for 1 directly.
    EXPECT_EQ(mGenerator->asked, (std::vector<std::int32_t>{c.current, c.expected}));
    RunSeconds(0.6);
    EXPECT_EQ(mSettled, std::vector<int>{c.expected});
    EXPECT_EQ(LoadedLevel(), c.expected);
    EXPECT_EQ(mJumpSounds, 1);
}

INSTANTIATE_TEST_SUITE_P(Arrows, LevelButtonsHoldTest,
                         ::testing::Values(HoldCase{"LeftToFirst", 12, 20, true, 1},
                                           HoldCase{"RightToHighest", 3, 9, false, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelButtonsTest, PressReleasedBesideTheArrowStillJumpsAfterTheHoldDuration) {
    Build(4, 9);
    Frames(1);
    Press(RIGHT_PIXEL);
    // Letting go away from the arrow makes no click, so nothing steps. The selector still counts
    // the pointer as down and the hold runs on to its jump.
    Release(EMPTY_PIXEL);
    EXPECT_EQ(mText->text(), "#4");
    EXPECT_TRUE(mButtons->pointerDown());
    RunSeconds(0.35);
    EXPECT_EQ(mText->text(), "#9");
    RunSeconds(0.6);
    EXPECT_EQ(mSettled, std::vector<int>{9});
}

TEST_F(LevelButtonsTest, SwipesAndBoardTapsAreOffWhileChoosingAndBackRightAfter) {
    Build(5, 9);
    Frames(1);
    Tap(BOARD_PIXEL);
    EXPECT_EQ(mBoardTaps, 1);

    Press(RIGHT_PIXEL);
    EXPECT_FALSE(InputOn());
    // Swipe reports false while the controller is off, and true again at the end of the test once
    // the choice has settled.
    EXPECT_FALSE(mSwipe->Swipe(Coords{1, 0}));
    Release(RIGHT_PIXEL);
    Tap(BOARD_PIXEL);
    EXPECT_EQ(mBoardTaps, 1);
    EXPECT_FALSE(mSwipe->Swipe(Coords{0, 1}));

    RunSeconds(0.55);
    ASSERT_EQ(mSettled, std::vector<int>{6});
    EXPECT_TRUE(InputOn());
    Tap(BOARD_PIXEL);
    EXPECT_EQ(mBoardTaps, 2);
    EXPECT_TRUE(mSwipe->Swipe(Coords{1, 0}));
}

TEST_F(LevelButtonsTest, SelectorSwitchedOffMidChoiceGivesInputBack) {
    Build(5, 9);
    Frames(1);
    Press(RIGHT_PIXEL);
    ASSERT_FALSE(InputOn());
    // No settling can follow once the selector is inactive, so switching it off has to restore the
    // input itself.
    mButtons->gameObject().SetActive(false);
    EXPECT_TRUE(InputOn());
}

TEST_F(LevelButtonsTest, ReachingANewLevelOpensTheRightArrowNextFrame) {
    Build(5, 5);
    Frames(1);
    EXPECT_FALSE(mRight->interactable());
    // Changes only the stored number, with no call to the selector; the selector picks it up
    // during the next frame.
    mEngine.prefs().SetInt(PlayerPrefsService::SAVED_LEVEL_KEY, 6);
    Frames(1);
    EXPECT_EQ(mButtons->maxLevelID(), 6);
    EXPECT_TRUE(mRight->interactable());
    Tap(RIGHT_PIXEL);
    EXPECT_EQ(mText->text(), "#6");
}

TEST_F(LevelButtonsTest, LabelShowsTheLevelCappedAtTheHighest) {
    Build(3, 9);
    Frames(1);
    struct Case {
        int set;
        const char* shown;
        bool leftOpen;
        bool rightOpen;
    };
    // With a highest level of 9, 42 is shown as 9. There is no matching lower cap: 0 is shown as
    // it is, with the left arrow closed as at level 1.
    for (const Case& c : {Case{4, "#4", true, true}, Case{42, "#9", true, false},
                          Case{1, "#1", false, true}, Case{0, "#0", false, true}}) {
        mButtons->SetLevelID(c.set);
        EXPECT_EQ(mText->text(), c.shown) << c.set;
        EXPECT_EQ(mLeft->interactable(), c.leftOpen) << c.set;
        EXPECT_EQ(mRight->interactable(), c.rightOpen) << c.set;
    }
}

}  // namespace
}  // namespace vorlix::testing
