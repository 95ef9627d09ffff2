/*
 * Sends drags, taps and keys through the input surface and checks who receives them and in what
 * order. A swipe passes from the recogniser to the applier, which moves the model in play, and
 * then to later subscribers. The fixture writes these events to one journal, so its line order is
 * the order of delivery. Taps, the back key and scripted input are checked in the same way, by
 * their visible results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/BackButtonHandler.h"
#include "input/TouchInputController.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/Script.h"
#include "platform/backends/headless/ScriptRunner.h"
#include "platform/ui/Button.h"
#include "tests/input/InputTestSupport.h"

namespace vorlix::testing {
namespace {

using Journal = std::vector<std::string>;

class InputRoutingTest : public InputTest {};

TEST_F(InputRoutingTest, TheMoveIsMadeBeforeLaterSubscribersHearTheSuccess) {
    // What the board screen does: it subscribes once a level is on screen, after the applier.
    Coords seenPosition;
    swipes->OnSwipeSuccess.Add(EventToken{&seenPosition}, [&](Vector2, Coords) {
        seenPosition = model->map().movables()[0]->position();
        journal.push_back("preview reset");
    });
    // 20 pixels at 100 dpi are 0.2 inch, a full swipe, hence (1, 0). The block goes from (1, 1) to
    // (2, 1), and the subscriber above must already read the new place.
    Drag(CENTRE, {CENTRE + Vector2{20.0f, 0.0f}});
    EXPECT_EQ(journal, (Journal{"start", "move (0, 0)", "move (1, 0)", "model move (1, 0)",
                                "success (1, 0) (1, 0)", "preview reset"}));
    EXPECT_EQ(seenPosition, (Coords{2, 1}));

    // Into the wall of the board's edge: an empty move, still made once.
    journal.clear();
    Drag(CENTRE, {CENTRE + Vector2{20.0f, 0.0f}});
    // Index 3 follows "start" and the two "move" lines, the place where a real move would be
    // written.
    EXPECT_EQ(journal[3], "model empty");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "model empty"), 1);
}

TEST_F(InputRoutingTest, OnlyASuccessfulSwipeOnAnInstalledLevelWithTheApplierOnMoves) {
    LogCapture log;
    // One pixel is 0.05 of a full swipe, too short to count.
    Drag(CENTRE, {CENTRE + Vector2{1.0f, 0.0f}});
    EXPECT_EQ(journal.back(), "fail");

    surface.object->GetComponent<TouchInputController>()->setEnabled(false);
    Drag(CENTRE, {CENTRE + Vector2{0.0f, 20.0f}});
    surface.object->GetComponent<TouchInputController>()->setEnabled(true);

    // This empties the hub, but the fixture still holds the model, so its block can be checked at
    // the end.
    Gameplay::setModel(nullptr);
    Drag(CENTRE, {CENTRE + Vector2{0.0f, 20.0f}});
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "TouchInputController: a swipe with no level in play was ignored"));
    for (const std::string& line : journal) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a "starts with" test.
        EXPECT_EQ(line.rfind("model", 0), std::string::npos) << line;
    }
    EXPECT_EQ(model->map().movables()[0]->position(), (Coords{1, 1}));
}

TEST_F(InputRoutingTest, ATapClicksAndASwipeNeverDoes) {
    Tap(CENTRE);
    EXPECT_EQ(journal, (Journal{"click"}));
    // A wobble inside the drag's dead zone is still a tap.
    journal.clear();
    // Sent by hand because Drag() would begin a drag. The 0.25 pixel wobble stays under the
    // fixture's threshold of 0.5.
    mEvents->input().Press(Window(CENTRE));
    mEvents->input().Move(Window(CENTRE + Vector2{0.25f, 0.0f}));
    mEvents->input().Release(Window(CENTRE + Vector2{0.25f, 0.0f}));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"click"}));

    journal.clear();
    Drag(CENTRE, {CENTRE + Vector2{0.0f, 20.0f}});  // a success
    Drag(CENTRE, {CENTRE + Vector2{1.0f, 0.0f}});   // a failure
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "click"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "fail"), 1);

    journal.clear();
    clicks->setEnabled(false);
    Tap(CENTRE);
    EXPECT_TRUE(journal.empty());
    clicks->setEnabled(true);
    Tap(CENTRE);
    // Exactly one click: the tap made while clicks were off is dropped, not delivered later.
    EXPECT_EQ(journal, (Journal{"click"}));
}

TEST_F(InputRoutingTest, TheSurfaceLiesOverTheBoardAndUnderTheControls) {
    ImageOn(Element("BoardCell", nullptr, {0.0f, 400.0f}, {130.0f, 130.0f}));
    // Later siblings lie on top. The fixture made the surface before the cell, so it has to be
    // moved above it; the button is created afterwards and so lies above the surface.
    surface.object->SetAsLastSibling();
    RectTransform& rect = Element("RestartButton", nullptr, {0.0f, 0.0f}, {200.0f, 200.0f});
    ImageOn(rect);
    int buttonClicks = 0;
    rect.gameObject().AddComponent<Button>().OnClick.Add([&] { ++buttonClicks; });
    Tap(CENTRE);
    EXPECT_EQ(buttonClicks, 1);
    // A pixel is two canvas units here, so the button reaches 50 pixels from the centre and this
    // tap misses it.
    Tap(CENTRE + Vector2{0.0f, 200.0f});  // over the cell, 400 canvas units above the centre
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(journal, (Journal{"click"}));
    Drag(CENTRE + Vector2{0.0f, 200.0f}, {CENTRE + Vector2{0.0f, 220.0f}});
    EXPECT_EQ(journal.back(), "success (0, 1) (0, 1)");
}

TEST_F(InputRoutingTest, TheBackKeyAsksBeforeQuitting) {
    LogCapture log;
    PressKey(Key::Back);
    ASSERT_NE(dialogs->current(), nullptr);
    EXPECT_EQ(dialogs->current()->title, "Exit");
    EXPECT_EQ(dialogs->current()->message, "Are you sure you want to stop playing? :(");
    ASSERT_EQ(dialogs->current()->buttons.size(), 2u);
    EXPECT_EQ(dialogs->current()->buttons[0].title, "Yes");
    EXPECT_EQ(dialogs->current()->buttons[1].title, "No");

    ASSERT_TRUE(dialogs->Press("No"));
    EXPECT_EQ(dialogs->current(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "No"));
    // Some frames pass to show that neither a quit nor a second dialog follows late.
    Frames(3);
    EXPECT_FALSE(mEngine.quitRequested());
    EXPECT_EQ(dialogs->current(), nullptr);  // one press, one dialog

    PressKey(Key::Back);
    ASSERT_NE(dialogs->current(), nullptr);
    // The answer may come after the scene that asked is gone.
    mEngine.Destroy(*surface.object);
    Frames(1);
    // Quitting still works with the surface destroyed, so the dialog's callback must not depend on
    // it.
    ASSERT_TRUE(dialogs->Press("Yes"));
    EXPECT_TRUE(mEngine.quitRequested());
}

TEST_F(InputRoutingTest, AnArrowKeyIsAFullSwipeInItsDirection) {
    PressKey(Key::Left);
    // A key gives a single "move" line at full length, without the "move (0, 0)" that begins a
    // drag.
    EXPECT_EQ(journal,
              (Journal{"start", "move (-1, 0)", "model move (-1, 0)", "success (-1, 0) (-1, 0)"}));
    EXPECT_FALSE(swipes->isDuringSwipe());
    EXPECT_EQ(swipes->normalizedSwipe(), (Vector2{}));

    struct Case {
        Key key;
        const char* success;
    };
    const Case cases[] = {
        {Key::Up, "success (0, 1) (0, 1)"},
        {Key::Right, "success (1, 0) (1, 0)"},
        {Key::Down, "success (0, -1) (0, -1)"},
    };
    for (const Case& c : cases) {
        journal.clear();
        PressKey(c.key);
        EXPECT_EQ(journal.back(), c.success);
    }
}

TEST_F(InputRoutingTest, ArrowKeysWaitWhileADragIsUnderWayOrSwipesAreOff) {
    BeginAt(CENTRE);
    MoveTo(CENTRE + Vector2{0.0f, 5.0f});
    journal.clear();
    PressKey(Key::Left);
    EXPECT_TRUE(journal.empty());
    // 5 pixels are a quarter of a full swipe. The drag ends in its own direction, so the left key
    // was dropped rather than queued.
    ReleaseAt(CENTRE + Vector2{0.0f, 5.0f});
    EXPECT_EQ(journal.back(), "success (0, 0.25) (0, 1)");

    journal.clear();
    swipes->setEnabled(false);
    PressKey(Key::Down);
    EXPECT_TRUE(journal.empty());
    swipes->setEnabled(true);

    // A win switches swipes off (the HUD does): presses later in the same frame are dropped.
    auto small = ModelFromPicture({"0."});
    Gameplay::setModel(small);
    int wins = 0;
    Gameplay::OnWin.Add(EventToken{this}, [&](GameplayModel&) {
        ++wins;
        swipes->setEnabled(false);
    });
    // All three presses wait for the same frame. The first one wins and its handler switches
    // swipes off, which must stop the other two.
    for (int i = 0; i < 3; ++i) {
        keyboard->Press(Key::Right);
    }
    Frames(1);
    // OnWin is static and outlives this test, while the handler refers to a local counter, so it
    // has to be removed before the test returns.
    Gameplay::OnWin.Remove(EventToken{this});
    EXPECT_EQ(wins, 1);
    // Counts "success" lines because the fixture listens to the moves of its own 3 × 3 model, not
    // to those of the small one.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) { return line.rfind("success", 0) == 0; }),
              1);
}

TEST_F(InputRoutingTest, AHeadlessScriptPlaysThroughSwipesAndKeys) {
    std::ostringstream out;
    ScriptRunner runner(mRunner, out);
    std::string error;
    ASSERT_TRUE(
        runner.Run(Script::Parse("swipe up\nkey left\nswipe down\ndrag 270 480 272 480"), error))
        << error;
    // Keeps just the outcomes, so the test does not depend on how many preview steps the script
    // makes. The last drag covers 2 pixels, 0.1 of a swipe, and fails.
    Journal moves;
    for (const std::string& line : journal) {
        if (line.rfind("model", 0) == 0 || line == "fail") {
            moves.push_back(line);
        }
    }
    EXPECT_EQ(moves,
              (Journal{"model move (0, 1)", "model move (-1, 0)", "model move (0, -1)", "fail"}));
}

}  // namespace
}  // namespace vorlix::testing
