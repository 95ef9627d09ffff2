// The HUD in the real gameplay scene, played the way a player would: taps, clicks on the named
// controls and swipes through a scripted session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/ColorConfigManager.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "platform/engine/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "platform/render/RecordingRenderer.h"
#include "platform/services/games/LocalGameServices.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"
#include "scenes/GameplayHud.h"
#include "services/SFXController.h"
#include "tests/platform/TempFolder.h"
#include "tests/scenes/SceneTestSupport.h"
#include "ui/LevelButtons.h"
#include "ui/ScreenContainer.h"
#include "ui/Toggle.h"
#include "ui/UIView.h"

namespace vorlix {
namespace {

using testing::SourceAssets;

// Looks up HUD elements by object name and turns their places into script coordinates. Run() gives
// back one JSON object for each state line of its script, in order, so at(0) is the first; a
// script without a state line is run for its effect alone.
class HudTest : public testing::GameplaySessionTest {
protected:
    // A missing object is recorded as a failure with its name. A missing component throws, because
    // the function returns a reference and has nothing to refer to; the throw ends the test there.
    template <typename T>
    T& Find(const std::string& name) {
        GameObject* object = mEngine.FindObject(name);
        EXPECT_NE(object, nullptr) << name;
        T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
        if (component == nullptr) {
            throw std::runtime_error("no component on " + name);
        }
        return *component;
    }

    // The window pixel at the centre of the named element, as "X Y" for press and release.
    std::string At(const std::string& name) {
        // Scripts count y from the top while the rect counts it from the bottom, so the centre is
        // flipped. In an output 960 high, a rect with y 900 and height 40 has its centre at 920,
        // which becomes 40 for the script.
        const Rect bounds = Find<RectTransform>(name).screenRect();  // y up
        const float height = mEngine.GetSystem<CanvasDrawSystem>()->outputSize().y;
        return std::to_string(bounds.x + bounds.width * 0.5f) + " " +
               std::to_string(height - (bounds.y + bounds.height * 0.5f));
    }
};

TEST_F(HudTest, AWinPlaysItsAnimationAndOnlyTheFirstTapAfterItMovesOn) {
    Start();
    // One swipe up wins level 1. The level number stays 1 through the win screen and changes only
    // with the tap further down.
    nlohmann::json won = Run("swipe up\nstate").at(0);
    EXPECT_EQ(won["level"], 1);
    EXPECT_EQ(won["hud"]["winState"], true);
    EXPECT_EQ(won["swipes"], false);
    EXPECT_EQ(won["events"], false);

    // Still animating: the tap reaches nobody.
    nlohmann::json during = Run("wait 0.8\nstate\ntap 270 480").at(0);
    EXPECT_EQ(during["events"], false);

    // The tap that ended the script above has no state after it, so its effect is checked here:
    // the level is still 1, which means it was dropped and not kept for later. By now 1.2 seconds
    // of waiting have passed since the win and input is back.
    const nlohmann::json after = Run("wait 0.4\nstate").at(0);
    EXPECT_EQ(after["level"], 1);
    EXPECT_EQ(after["events"], true);
    EXPECT_EQ(after["swipes"], false);  // the board stays still until the next level
    EXPECT_FLOAT_EQ(Find<Button>(GameplayHud::RESTART_BUTTON).alpha(), 0.0f);
    EXPECT_FLOAT_EQ(Find<Button>(GameplayHud::HINTS_BUTTON).alpha(), 0.0f);
    const Button& share = Find<Button>(GameplayHud::SHARE_BUTTON);
    EXPECT_FLOAT_EQ(share.alpha(), 1.0f);
    EXPECT_TRUE(share.raycastTarget());
    const Image& winIcon = Find<Image>("WinIcon");
    // The win mark ends filled but fully transparent. The fill goes back to 0 only with the next
    // level, as the last check of this test shows.
    EXPECT_FLOAT_EQ(winIcon.fillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(winIcon.color().a, 0.0f);

    const nlohmann::json next = Run("tap 270 480\nwait 1.5\nstate").at(0);
    EXPECT_EQ(next["level"], 2);
    EXPECT_EQ(next["hud"]["winState"], false);
    EXPECT_EQ(next["hud"]["selectorLevel"], 2);
    EXPECT_EQ(next["swipes"], true);
    EXPECT_FLOAT_EQ(Find<Button>(GameplayHud::RESTART_BUTTON).alpha(), 1.0f);
    EXPECT_FLOAT_EQ(share.alpha(), 0.0f);
    EXPECT_FALSE(share.raycastTarget());
    EXPECT_FLOAT_EQ(winIcon.fillAmount(), 0.0f);
}

// Taps at the same point switch the menu on and off in turn, so the order of the scripts matters:
// each step starts from the menu state the one before it left behind.
TEST_F(HudTest, TapsShowAndHideTheMenuAndASwipeAlwaysHidesIt) {
    Start();
    // Hidden, the menu's controls catch nothing: the tap falls through to the board and shows
    // the menu.
    EXPECT_EQ(Run("click SoundToggle\nstate").at(0)["hud"]["menuVisible"], true);
    EXPECT_TRUE(Find<Toggle>(GameplayHud::SOUND_TOGGLE).On());
    Run("wait 0.5");
    // Kept to compare with the level selector below, which has to fade in step with the menu
    // although it has a canvas group of its own.
    const float shown = Find<CanvasGroup>("Menu").alpha();
    EXPECT_GT(shown, 0.99f);
    EXPECT_LT(shown, 1.0f);  // the fade stops just short
    EXPECT_FLOAT_EQ(Find<CanvasGroup>("LevelSelector").alpha(), shown);

    EXPECT_EQ(Run("tap 270 480\nstate").at(0)["hud"]["menuVisible"], false);
    // This second tap brings the menu back so that the swipe below has something to hide.
    EXPECT_EQ(Run("tap 270 480\nstate").at(0)["hud"]["menuVisible"], true);
    // Down moves nothing on level 1, but the swipe's start hides the menu all the same.
    const nlohmann::json swiped = Run("swipe down\nstate").at(0);
    EXPECT_EQ(swiped["hud"]["menuVisible"], false);
    EXPECT_EQ(swiped["level"], 1);
}

// Loads the scene by hand where the other tests call Start(), so that the very first frame can be
// looked at. The preference has to be written before the scene loads, or that frame would not show
// what a stored value does.
TEST_F(HudTest, SoundStoredOffIsAppliedOnTheFirstFrameAndTheToggleTurnsItOn) {
    mEngine.prefs().SetInt("soundEnabled", 0);
    GameScenes::Register(mEngine, SourceAssets());
    mEngine.LoadScene(GameScenes::GAMEPLAY);
    const nlohmann::json first = Run("frames 1\nstate").at(0);
    EXPECT_EQ(first["sound"], false);
    EXPECT_FLOAT_EQ(mEngine.GetSystem<AudioSystem>()->masterVolume(), 0.0f);
    const Toggle& toggle = Find<Toggle>(GameplayHud::SOUND_TOGGLE);
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(Find<Image>(GameplayHud::SOUND_TOGGLE).sprite(), Sprite::SoundOff);

    // The toggle can be clicked only with the menu showing, since a hidden menu lets the click
    // through to the board. So the script waits for the scene to take input, taps the menu open
    // and gives it half a second to fade in before the click.
    const nlohmann::json on =
        Run("wait 1.2\ntap 270 480\nwait 0.5\nclick SoundToggle\nframes 1\nstate").at(0);
    EXPECT_TRUE(toggle.On());
    EXPECT_EQ(on["sound"], true);
    EXPECT_EQ(on["prefs"]["soundEnabled"], 1);
    EXPECT_FLOAT_EQ(mEngine.GetSystem<AudioSystem>()->masterVolume(), 1.0f);
}

TEST_F(HudTest, RestartFromTheMenuHidesItAndPutsTheLevelBack) {
    // Level 2, because the swipe up below would win level 1 at once. Here it only changes the
    // board, and the tap after it can still open the menu.
    Start({{"currentLevel", 2}, {"savedLevel", 2}});
    const nlohmann::json before = State();
    Run("swipe up\ntap 270 480\nwait 0.5");
    ASSERT_NE(State()["board"], before["board"]);
    ASSERT_EQ(State()["hud"]["menuVisible"], true);

    // Two states: the first straight after the click, when the board is already back but input is
    // blocked, the second 1.2 seconds later with input on again.
    const std::vector<nlohmann::json> states = Run("click RestartButton\nstate\nwait 1.2\nstate");
    EXPECT_EQ(states[0]["board"], before["board"]);
    EXPECT_EQ(states[0]["hud"]["menuVisible"], false);
    EXPECT_EQ(states[0]["events"], false);  // until the new screen has folded in
    EXPECT_EQ(states[1]["events"], true);
    EXPECT_EQ(states[1]["swipes"], true);
    const Button& restart = Find<Button>(GameplayHud::RESTART_BUTTON);
    EXPECT_TRUE(restart.IsInteractable());
    EXPECT_TRUE(restart.raycastTarget());
}

TEST_F(HudTest, ArrowKeysDuringARestartFoldMoveNothingAtEitherEnd) {
    Start();
    const nlohmann::json start = State();
    // Early in the fold a key would win the level under it; late, it would leave input on
    // through the win animation.
    for (const char* when : {"frames 1", "wait 0.9"}) {
        SCOPED_TRACE(when);
        // The first state shows that the restart has blocked input before the key is pressed;
        // without it, an unchanged board could just mean that the click missed. The second is
        // taken right after the key.
        const std::vector<nlohmann::json> folding =
            Run(std::string("click RestartButton\n") + when + "\nstate\nkey up\nstate");
        EXPECT_EQ(folding.at(0)["events"], false);
        EXPECT_EQ(folding.at(1)["board"], start["board"]);
        // Looks again once the fold is over: a key that was kept back and played late would show
        // as a win here.
        const nlohmann::json after = Run("wait 1.2\nstate").at(0);
        EXPECT_EQ(after["board"], start["board"]);
        EXPECT_EQ(after["hud"]["winState"], false);
        EXPECT_EQ(after["events"], true);
    }
    // Once the fold is over the key plays, and the win blocks input until its mark has played.
    const nlohmann::json won = Run("key up\nstate").at(0);
    EXPECT_EQ(won["hud"]["winState"], true);
    EXPECT_EQ(won["events"], false);
    // The win's own block has to end as well: after the mark has played, a tap leads on to level
    // 2.
    EXPECT_EQ(Run("wait 1.2\ntap 270 480\nwait 1.5\nstate").at(0)["level"], 2);
}

TEST_F(HudTest, TheConsentAskedAgainFromTheMenuHoldsTheArrowKeysUntilAnswered) {
    Start();
    const nlohmann::json start = State();
    // The up key alone would win level 1, so an unchanged board shows that the popup keeps the
    // keys. The wait before the state gives a late move time to show.
    const nlohmann::json asked =
        Run("tap 270 480\nwait 0.5\nclick PrivacyButton\nframes 2\nkey up\nkey right\n"
            "wait 1.2\nstate")
            .at(0);
    EXPECT_EQ(asked["board"], start["board"]);
    EXPECT_EQ(asked["hud"]["winState"], false);
    // Answered, the popup gives the keys back: the next arrow plays.
    EXPECT_EQ(Run("click RejectButton\nwait 1\nkey up\nstate").at(0)["hud"]["winState"], true);
}

TEST_F(HudTest, ADragCutOffByAFoldLeavesTapsOpeningTheMenu) {
    Start();
    // The drag is left open on purpose: the button is still down when the restart begins, and it
    // is released at the start of the next script while the fold plays.
    Run("press 270 480\nmove 270 470\nmove 270 460");
    GameflowController::Instance().Restart();  // what the restart control does
    const nlohmann::json after = Run("release 270 460\nwait 1.2\ntap 270 480\nstate").at(0);
    EXPECT_EQ(after["level"], 1);
    EXPECT_EQ(after["hud"]["winState"], false);
    // The tap has to count as a fresh tap. Had the old drag lived on, it could have been taken for
    // the end of a swipe up, which wins level 1.
    EXPECT_EQ(after["hud"]["menuVisible"], true);
    // The tap closes the menu again, and the key then wins the level, so keys work after the
    // cut-off drag too.
    EXPECT_EQ(Run("tap 270 480\nkey up\nstate").at(0)["hud"]["winState"], true);
}

TEST_F(HudTest, HoldingASelectorArrowJumpsWithAClickAndLoadsThatLevel) {
    // The two numbers differ so that the last check can tell them apart: the selector rewrites
    // currentLevel, while savedLevel must keep its 14.
    Start({{"currentLevel", 12}, {"savedLevel", 14}});
    auto* audio = mEngine.GetSystem<AudioSystem>();
    const ClipId click = audio->Load(SFXController::Instance().clickClip);
    const std::string left = At(LevelButtons::LEFT_BUTTON_NAME);
    // Pressing and releasing 0.4 seconds apart makes this a hold, which goes from 12 straight to
    // 1. A plain click moves one level, as the next test shows with 3 to 2.
    const nlohmann::json held =
        Run("tap 270 480\nwait 0.5\npress " + left + "\nwait 0.4\nrelease " + left + "\nstate")
            .at(0);
    EXPECT_EQ(held["hud"]["selectorLevel"], 1);
    EXPECT_EQ(held["prefs"]["currentLevel"], 1);
    EXPECT_EQ(mSession.audio().PlayCount(click), 1);
    EXPECT_EQ(held["level"], 12);  // until the quiet time is over

    const nlohmann::json loaded = Run("wait 1.6\nstate").at(0);
    EXPECT_EQ(loaded["level"], 1);
    EXPECT_EQ(loaded["swipes"], true);
    EXPECT_EQ(loaded["prefs"]["savedLevel"], 14);  // the highest level reached stays
}

TEST_F(HudTest, ALevelChosenWithTheSelectorRecoloursTheHudUnderTheFold) {
    Start({{"currentLevel", 3}, {"savedLevel", 3}});
    const auto& colors = Find<ColorConfigManager>("Factories");
    const Color level3 = colors.GetColorConfig(3).uiColor;
    const Color level2 = colors.GetColorConfig(2).uiColor;
    // If both levels had the same colour, the checks below would pass without any recolouring, so
    // the test stops here in that case.
    ASSERT_NE(level3, level2);
    const Image& restartIcon = Find<Image>(GameplayHud::RESTART_BUTTON);
    EXPECT_EQ(restartIcon.color(), level3);

    // Below zero means that no new screen has been shown yet. The listener is added after Start(),
    // so the first level's screen does not set it.
    double swapAt = -1.0;
    ScreenContainer::Instance().OnShowScreen.Add(
        [&](ScreenView&) { swapAt = mEngine.time().gameTime(); });
    const nlohmann::json choosing =
        Run("tap 270 480\nwait 0.5\nclick LevelLeftButton\nstate").at(0);
    EXPECT_EQ(choosing["hud"]["selectorLevel"], 2);
    EXPECT_EQ(choosing["swipes"], false);
    EXPECT_FALSE(Find<Button>(GameplayHud::RESTART_BUTTON).IsInteractable());

    // Steps one frame at a time so that the waits below are counted from the very frame in which
    // the screens are swapped. The limit of 10 seconds of game time makes the test fail instead of
    // looping forever if the swap never comes.
    while (swapAt < 0.0) {
        ASSERT_LT(mEngine.time().gameTime(), 10.0);
        mSession.runner().RunFrame();
    }
    Run("wait 0.5");
    // Together with the check after the next wait, this pins the recolouring between 0.5 and 0.65
    // seconds after the swap: the old colour still stands at the first, the new one is there at
    // the second.
    EXPECT_EQ(restartIcon.color(), level3);  // the fold is still growing
    Run("wait 0.15");
    EXPECT_EQ(restartIcon.color(), level2);
    EXPECT_EQ(Find<Text>("LevelID").text(), "#2");
    // Alerts take the new level's colours at the same moment.
    const DialogColors& dialogColors = mEngine.GetSystem<CanvasDialogs>()->colors();
    EXPECT_EQ(dialogColors.text, level2);
    EXPECT_EQ(dialogColors.panel, colors.GetColorConfig(2).boardBackgroundColor);

    const nlohmann::json shown = Run("wait 0.5\nstate").at(0);
    EXPECT_EQ(shown["level"], 2);
    EXPECT_EQ(shown["swipes"], true);
    EXPECT_EQ(shown["events"], true);
    EXPECT_TRUE(Find<Button>(GameplayHud::RESTART_BUTTON).IsInteractable());
}

// The exit dialog is drawn over everything, last, and while it is up the board takes neither
// swipes nor keys.
class ExitDialogTest : public testing::GameplaySessionTest {
protected:
    // Draws into a recorder, so that the texts of a frame and their order can be read back as draw
    // commands.
    ExitDialogTest() : GameplaySessionTest(std::make_unique<RecordingRenderer>(540, 960)) {}

    // The texts of the last frame drawn, in drawing order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        // The cast holds because the constructor above hands the session a RecordingRenderer.
        const auto& renderer = static_cast<const RecordingRenderer&>(*mSession.renderer());
        for (const DrawCommand& command : renderer.frame().commands()) {
            if (command.kind == DrawKind::Text && command.text != nullptr) {
                texts.push_back(command.text->text());
            }
        }
        return texts;
    }
};

TEST_F(ExitDialogTest, ItIsDrawnOnTopAndHoldsTheBoardUntilAnswered) {
    Start();
    const nlohmann::json before = State();
    // Either the swipe or the key would win level 1 if it reached the board. The wait leaves time
    // for a late reaction before the state is read.
    const nlohmann::json held = Run("key escape\nframes 1\nswipe up\nkey up\nwait 1.2\nstate").at(0);
    EXPECT_EQ(held["board"], before["board"]);
    EXPECT_EQ(held["hud"]["winState"], false);
    const std::vector<std::string> texts = Texts();
    // Guards the range below, which starts four before the end and would be invalid with fewer
    // texts.
    ASSERT_GE(texts.size(), 4u);
    // What is drawn later covers what was drawn earlier, so the dialog is on top when its four
    // texts close the list.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"Exit", "Are you sure you want to stop playing? :(", "Yes",
                                        "No"}));

    // Takes the second state, after the swipe: the same swipe that was held back under the dialog
    // now wins the level.
    const nlohmann::json answered = Run("dialog No\nstate\nswipe up\nstate").at(1);
    const std::vector<std::string> after = Texts();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Exit"), 0);
    EXPECT_EQ(answered["hud"]["winState"], true);
    EXPECT_FALSE(mEngine.quitRequested());
}

// The HUD with the desktop game services, kept in a folder of the test's own.
class HudServicesTest : public HudTest {
protected:
    // The services are installed before any test calls Start(), so the scene finds them when it
    // loads. The temporary folder is a member with an initialiser and therefore exists by the time
    // this body uses its path.
    HudServicesTest() {
        ServiceConfig config;
        config.leaderboardId = "VRLXLB100000000001";
        config.cloudFolder = (mDir.path() / "cloud").string();
        ServiceSetup setup;
        setup.dataDir = mDir.path() / "data";
        setup.headless = true;
        setup.remoteSource = std::make_unique<FixedDocumentSource>();
        mServices = InstallPlatformServices(mEngine, std::move(config), std::move(setup)).games;
    }
    bool SignInToggleOn() { return Find<Toggle>(GameplayHud::SIGN_IN_TOGGLE).On(); }

    testing::TempFolder mDir{"hud-services"};
    LocalGameServices* mServices = nullptr;
};

TEST_F(HudServicesTest, TheSignInToggleSignsOutForTheNextStartAndInAgain) {
    Start();  // a fresh install signs in on its own
    EXPECT_EQ(State()["services"]["signedIn"], true);
    EXPECT_TRUE(SignInToggleOn());

    const nlohmann::json out = Run("tap 270 480\nwait 0.5\nclick SignInToggle\nframes 2\nstate").at(0);
    EXPECT_EQ(out["services"]["signedIn"], false);
    EXPECT_FALSE(SignInToggleOn());
    // This stored 0 is what the scene loaded next goes by when it stays signed out.
    EXPECT_EQ(mEngine.prefs().GetInt("autoAuthenticate"), 0);

    // The next start stays signed out; the toggle signs in again.
    mEngine.LoadScene(GameScenes::GAMEPLAY);
    Run("wait 1.2");
    EXPECT_EQ(State()["services"]["signedIn"], false);
    EXPECT_FALSE(SignInToggleOn());
    Run("tap 270 480\nwait 0.5\nclick SignInToggle\nframes 3");
    EXPECT_EQ(State()["services"]["signedIn"], true);
    EXPECT_TRUE(SignInToggleOn());
    EXPECT_EQ(mEngine.prefs().GetInt("autoAuthenticate"), 1);
}

TEST_F(HudServicesTest, AFailedSignInShowsTheAlertTurnsTheToggleOffAndOkClosesIt) {
    // Has to come before Start(), because the sign-in that must fail is the one the scene makes on
    // its own as it opens.
    mServices->setSignInOverride(false);
    Start({{"autoAuthenticate", 1}});
    const nlohmann::json failed = State();
    EXPECT_EQ(failed["services"]["signedIn"], false);
    EXPECT_EQ(failed["dialog"]["title"], "Oops...");
    EXPECT_EQ(failed["dialog"]["message"],
              "There is a problem with authentication :(. Check internet connection and try again "
              "later.");
    EXPECT_FALSE(SignInToggleOn());
    EXPECT_EQ(Run("dialog Ok\nstate").at(0)["dialog"], nullptr);
    // The toggle shows off, but the stored wish to sign in is not cleared by a failure. Only a
    // sign-out by the player sets it to 0, as in the test above.
    EXPECT_EQ(mEngine.prefs().GetInt("autoAuthenticate"), 1);
}

TEST_F(HudServicesTest, TheLeaderboardScreenHoldsTheBoardStillAndClosesByATapOutsideOrBack) {
    Start();
    // Wins level 1, waits for the mark, taps on to level 2 and opens its menu once the fold is
    // over. That one win is where the score of 1 below comes from.
    Run("swipe up\nwait 1.3\ntap 270 480\nwait 1.5\ntap 270 480\nwait 0.5");
    const nlohmann::json before = Run("click LeaderboardButton\nframes 1\nstate").at(0);
    EXPECT_EQ(before["services"]["leaderboardOpen"], true);
    EXPECT_EQ(before["services"]["lastScore"], 1);
    EXPECT_EQ(Find<Text>("Best").text(), "1");

    // Swipes and taps on the panel do nothing; a tap beside it closes.
    const nlohmann::json swiped = Run("swipe up\nswipe left\ntap 270 480\nstate").at(0);
    EXPECT_EQ(swiped["board"], before["board"]);
    EXPECT_EQ(swiped["services"]["leaderboardOpen"], true);
    // The point 20 20 lies beside the panel, while 270 480 in the script above lies on it.
    EXPECT_EQ(Run("tap 20 20\nframes 1\nstate").at(0)["services"]["leaderboardOpen"], false);
    Run("click LeaderboardButton\nframes 1");
    EXPECT_EQ(Run("click LeaderboardCloseButton\nframes 1\nstate").at(0)["services"]["leaderboardOpen"],
              false);

    // The back key closes it and does not reach the exit dialog.
    Run("click LeaderboardButton\nframes 1");
    const nlohmann::json back = Run("key escape\nframes 1\nstate").at(0);
    EXPECT_EQ(back["services"]["leaderboardOpen"], false);
    // A null dialog shows that the one key press was used up by closing the leaderboard.
    EXPECT_EQ(back["dialog"], nullptr);
}

}  // namespace
}  // namespace vorlix
