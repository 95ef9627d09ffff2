/*
 * Runs script text through the parser and the ScriptRunner against a small scene with one button,
 * a dialog system and a keyboard, without a real window. Input made by the script goes through the
 * engine's frames and event system to the components, which note what reached them. The tests then
 * compare those notes, the frame count, the JSON written to a string stream and the error text.
 * The exact frame counts are part of what is checked, so a change to the runner's timing shows up
 * here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/device/Keyboard.h"
#include "platform/backends/headless/Script.h"
#include "platform/backends/headless/ScriptRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/PointerHandlers.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace vorlix {
namespace {

// Records the drag a script makes on the element it sits on.
class DragRecorder : public Component, public IBeginDragHandler, public IEndDragHandler {
public:
    // Keeps a pointer to the caller's log, which must outlive the component's last event.
    explicit DragRecorder(std::vector<std::string>& log) : mLog(&log) {}
    void OnBeginDrag(PointerEventData&) override { mLog->push_back("begin"); }
    // The position is cut to a whole number so that the log can be compared as text: x = 300 gives
    // "end 300".
    void OnEndDrag(PointerEventData& data) override {
        mLog->push_back("end " + std::to_string(static_cast<int>(data.position.x)));
    }

private:
    std::vector<std::string>* mLog;
};

// Notes in which frames the back key was down.
class BackKeyWatcher : public Component {
public:
    explicit BackKeyWatcher(std::vector<std::uint64_t>& frames) : mFrames(&frames) {}

protected:
    void OnFrame() override {
        // Asked once a frame, so a press that a dialog has taken leaves no entry, and one that
        // reaches the game for one frame leaves one.
        if (engine().GetSystem<Keyboard>()->WasPressed(Key::Back)) {
            mFrames->push_back(engine().frameCount());
        }
    }

private:
    std::vector<std::uint64_t>* mFrames;
};

// The scene shared by these tests, on top of the engine, runner and event system of UiTest. The
// pointers to the dialogs and the button refer to objects the engine side owns, so they are not
// deleted here.
class ScriptRunnerTest : public testing::UiTest {
protected:
    ScriptRunnerTest() {
        mEngine.AddSystem(std::make_unique<Keyboard>());
        dialogs = &mEngine.AddSystem(std::make_unique<CanvasDialogs>(mEngine), CanvasDialogs::ORDER);
        mEngine.AddSystem(std::make_unique<HeadlessDevice>());
        RectTransform& rect = Element("RestartButton", nullptr, {0.0f, -300.0f});
        ImageOn(rect);
        button = &rect.gameObject().AddComponent<Button>();
        button->OnClick.Add([this] { ++clicks; });
        // Adds a key of the game's own to the "state" output. The runner is declared further down
        // but is already built, as members are initialised before the constructor's body runs.
        runner.AddStateProvider([](nlohmann::json& state) { state["level"] = 7; });
    }

    // Parses and runs in one step; a parse error also comes back as false with its text in
    // `error`, as a failed command does.
    bool Run(const std::string& source) {
        // Otherwise the message of an earlier failed run could be printed with a later one.
        error.clear();
        return runner.Run(Script::Parse(source), error);
    }

    CanvasDialogs* dialogs = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    std::ostringstream out;
    // Built from `out`, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    ScriptRunner runner{mRunner, out};
    std::string error;
};

// "click" finds its target by object name, "tap" by window pixels. The centre is (270, 480) and
// 300 canvas units are 150 pixels, which puts the button at (270, 630).
TEST_F(ScriptRunnerTest, ClickAndTapReachTheButtonThroughTheEventSystem) {
    ASSERT_TRUE(Run("frames 1\nclick RestartButton")) << error;
    EXPECT_EQ(clicks, 1);
    // The button sits 300 canvas units below the centre of a 540 x 960 window (scale 0.5).
    ASSERT_TRUE(Run("tap 270 630")) << error;
    EXPECT_EQ(clicks, 2);
    // A point in the corner, off the button: the command succeeds but the count stays at 2.
    ASSERT_TRUE(Run("tap 10 10")) << error;
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptRunnerTest, ADragTakesAFrameAPointerEventAndEndsWhereItWasTold) {
    std::vector<std::string> log;
    // At scale 0.5 the pad covers 540 x 200 pixels, y from 380 to 580, so the whole drag along y =
    // 480 stays on it.
    RectTransform& pad = Element("Pad", nullptr, {0.0f, 0.0f}, {1080.0f, 400.0f});
    ImageOn(pad);
    pad.gameObject().AddComponent<DragRecorder>(log);
    const std::uint64_t before = mEngine.frameCount();
    ASSERT_TRUE(Run("drag 100 480 300 480 0.1")) << error;
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end 300"}));
    // A press, six moves at 1/60 s and a release.
    EXPECT_EQ(mEngine.frameCount() - before, 8u);
}

// Yes before No, read the way the dialog's language reads: from the right in Arabic.
TEST_F(ScriptRunnerTest, ADialogsButtonsRunTheWayItsLanguageReads) {
    // `index` follows the order in which the buttons were given to Show, not their place on the
    // screen.
    const auto leftOf = [this](std::size_t index) {
        return RectTransform::Of(dialogs->ButtonAt(index)->gameObject())->screenRect().x;
    };
    std::vector<std::string> answers;
    const auto show = [&](const std::string& title, const std::string& yes) {
        dialogs->Show(title, "", {{yes, [&answers] { answers.push_back("yes"); }},
                                  {"No", [&answers] { answers.push_back("no"); }}});
        Run("frames 1");
    };
    show("Exit", "Yes");
    EXPECT_LT(leftOf(0), leftOf(1));
    ASSERT_TRUE(Run("dialog Yes")) << error;
    show("\u062E\u0631\u0648\u062C", "\u0646\u0639\u0645");
    // Button 0 is still the yes answer; it now stands to the right of button 1.
    EXPECT_GT(leftOf(0), leftOf(1));
    // The tap on the mirrored button still answers it, and Enter still presses the first.
    ASSERT_TRUE(Run("dialog \u0646\u0639\u0645")) << error;
    show("\u062E\u0631\u0648\u062C", "\u0646\u0639\u0645");
    ASSERT_TRUE(Run("key enter\nframes 1")) << error;
    EXPECT_EQ(answers, (std::vector<std::string>{"yes", "yes", "yes"}));
}

// Takes one scene through four dialogs in turn. The answers build up over the whole test, so each
// comparison also shows that no earlier dialog was answered twice.
TEST_F(ScriptRunnerTest, ADialogTakesKeysAndTapsAndItsButtonsAreTappedByTitle) {
    std::vector<std::uint64_t> backFrames;
    mEngine.CreateObject("Watcher").AddComponent<BackKeyWatcher>(backFrames);
    std::vector<std::string> answers;
    const auto show = [&](const std::string& title) {
        dialogs->Show(title, "Do you want to quit?",
                      {{"Yes", [&answers, title] { answers.push_back(title + ":Yes"); }},
                       {"No", [&answers, title] { answers.push_back(title + ":No"); }}});
    };
    using Answers = std::vector<std::string>;

    // Nothing under the dialog is reached; Escape answers its last button, Enter its first.
    show("A");
    // The click command itself succeeds, as the button exists; the dialog above it keeps the tap
    // from arriving, so `clicks` stays 0.
    ASSERT_TRUE(Run("click RestartButton\nkey escape\nframes 1")) << error;
    EXPECT_EQ(clicks, 0);
    // The dialog used up the Escape key, so the game saw no back key in any frame.
    EXPECT_TRUE(backFrames.empty());
    EXPECT_EQ(answers, (Answers{"A:No"}));
    EXPECT_EQ(dialogs->current(), nullptr);
    show("B");
    ASSERT_TRUE(Run("key enter\nframes 1")) << error;
    EXPECT_EQ(answers, (Answers{"A:No", "B:Yes"}));

    // A tap on the button of that title: its answer has run when the command ends, and the
    // next dialog is up.
    show("C");
    // D waits behind C, which is still the one shown and the one that "dialog No" answers.
    show("D");
    const std::uint64_t before = mEngine.frameCount();
    ASSERT_TRUE(Run("dialog No")) << error;
    EXPECT_EQ(mEngine.frameCount() - before, 3u);  // press, release, the answer's frame
    EXPECT_EQ(answers, (Answers{"A:No", "B:Yes", "C:No"}));
    ASSERT_NE(dialogs->current(), nullptr);
    EXPECT_EQ(dialogs->current()->title, "D");
    // An unknown title fails without closing the dialog: D is still there for the steps below.
    EXPECT_FALSE(Run("dialog Maybe"));
    EXPECT_EQ(error, "line 1: the dialog \"D\" has no button 'Maybe'");
    // A tap that cannot reach the button is not taken for an answer.
    mEvents->setEnabled(false);
    EXPECT_FALSE(Run("dialog Yes"));
    EXPECT_EQ(error, "line 1: the button 'Yes' of the dialog \"D\" did not take the tap");
    mEvents->setEnabled(true);
    // The same command now works, which shows that the failed try left D open and unanswered.
    ASSERT_TRUE(Run("dialog Yes")) << error;
    EXPECT_EQ(answers, (Answers{"A:No", "B:Yes", "C:No", "D:Yes"}));

    // Gone: keys and taps reach the game again.
    ASSERT_TRUE(Run("key escape\nclick RestartButton")) << error;
    // With no dialog up, Escape reaches the game as the back key, for exactly one frame.
    EXPECT_EQ(backFrames.size(), 1u);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScriptRunnerTest, StateIsOneJsonLineWithTheEngineAndGameKeys) {
    // These come back under "prefs"; the 7 under "level" is separate and comes from the state
    // provider of the fixture.
    mEngine.prefs().SetInt("currentLevel", 7);
    mEngine.prefs().SetString("Language", "de");
    ASSERT_TRUE(Run("frames 3\nstate")) << error;
    const std::string line = out.str();
    ASSERT_EQ(line.back(), '\n');
    // The first line break is also the last character, so the output is a single line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const nlohmann::json state = nlohmann::json::parse(line);
    EXPECT_EQ(state["frame"], 3);
    // Three frames at the fixed step of 1/60 s make 0.05 s; the tolerance is for rounding.
    EXPECT_NEAR(state["time"].get<double>(), 3.0 / 60.0, 1e-9);
    EXPECT_EQ(state["events"], true);
    EXPECT_EQ(state["prefs"]["currentLevel"], 7);
    EXPECT_EQ(state["prefs"]["Language"], "de");
    EXPECT_EQ(state["level"], 7);
    EXPECT_TRUE(state.contains("scene"));
}

TEST_F(ScriptRunnerTest, ACommandThatCannotBeDoneNamesItsLineAndStops) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\nclick Nowhere\nclick RestartButton",
         "line 2: no active object named 'Nowhere'"},
        {"dialog Yes", "line 1: no dialog is shown"},
        {"shot a.png", "line 1: this session draws nothing"},
        {"frames 1\nhop", "line 2: unknown command 'hop'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_FALSE(Run(c.source));
        // Position 0 means that the message starts with the expected text; more may follow it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // In the first case the click on RestartButton comes after the failing line, so it must not
    // have run.
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace vorlix
