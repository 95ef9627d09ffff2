/*
 * Checks which sound effect follows which game event, using a device that records the clips it is
 * asked to play. A test installs a level, moves its blocks and compares the recorded clips with
 * the expected ones. Swipe sounds are limited by frame and the win chime by elapsed time, so the
 * tests advance the runner by hand. Further tests cover missing clips, an inactive controller, a
 * missing device or audio source, and a change of sample rate.
 */
#include "services/SFXController.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "SoundTestSupport.h"
#include "platform/base/Log.h"
#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

class SFXControllerTest : public testing::SoundTest {
protected:
    void SetUp() override {
        LoadSoundScene();
        sfx->UseSynthesisedClips();
        // The ids are taken only after the synthesised clips are in place, since they identify the
        // clips that the controller holds at that moment.
        move = Id(sfx->moveClip);
        empty = Id(sfx->emptyMoveClip);
        win = Id(sfx->winClip);
        click = Id(sfx->clickClip);
        runner.RunFrame();
    }

    // Installs a level and counts the block steps of its swipes.
    void Play(const std::vector<std::string>& picture) {
        model = ModelFromPicture(picture);
        // The counter rises once for every block step, not once for every swipe, and it is not
        // reset between levels. The tests use it to prove that blocks really moved, or did not,
        // beside what was heard.
        model->OnMovableMoved.Add(EventToken{this}, [this](const MoveData&) { ++steps; });
        Gameplay::setModel(model);
    }

    std::shared_ptr<GameplayModel> model;
    int steps = 0;
    ClipId move = NO_CLIP, empty = NO_CLIP, win = NO_CLIP, click = NO_CLIP;
};

TEST_F(SFXControllerTest, TheFourClipsAreDistinctAndLoadable) {
    for (ClipId id : {move, empty, win, click}) {
        EXPECT_NE(id, NO_CLIP);
    }
    EXPECT_EQ(std::set<ClipId>({move, empty, win, click}).size(), 4u);
    EXPECT_TRUE(device.played().empty()) << "nothing sounds until something happens";
}

TEST_F(SFXControllerTest, ASwipeSoundsOnceHoweverManyBlocksMove) {
    Play({"....", "0...", "1...", "...."});
    // Both blocks slide in this one swipe. The check on the steps makes sure that the single sound
    // comes from several moves and not from one.
    model->Move(Coords::right);
    ASSERT_GE(steps, 2) << "the level must move both blocks";
    EXPECT_EQ(device.played(), std::vector<ClipId>{move});

    // The next swipe, in another frame, sounds again.
    runner.RunFrame();
    model->Move(Coords::down);
    EXPECT_EQ(device.played(), (std::vector<ClipId>{move, move}));

    // A second swipe in the same frame as the last is silent.
    const int before = steps;
    model->Move(Coords::left);
    // The blocks did move, so the silence comes from the limit of one move sound per frame and not
    // from a swipe without effect.
    ASSERT_GT(steps, before);
    EXPECT_EQ(device.PlayCount(move), 2);
}

TEST_F(SFXControllerTest, ASwipeThatMovesNothingKnocksEveryTime) {
    Play({"0.."});
    // The block already stands at the left edge, so neither swipe moves it. Both come in the same
    // frame and both are heard, unlike swipes that move something.
    model->Move(Coords::left);
    model->Move(Coords::left);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(device.played(), (std::vector<ClipId>{empty, empty})) << "not throttled";
}

TEST_F(SFXControllerTest, TheWinChimeFollowsTheLastMoveAfterThreeTenths) {
    Play({"..", "01"});
    model->Move(Coords::up);
    EXPECT_EQ(device.played(), std::vector<ClipId>{move}) << "the move sounds at once";

    // Stops 0.05 seconds short of the delay, and the next run ends 0.05 seconds past it, so the
    // chime is pinned between the two. The last second shows that it does not repeat.
    runner.RunSeconds(SFXController::WIN_DELAY - 0.05);
    EXPECT_EQ(device.PlayCount(win), 0);
    runner.RunSeconds(0.1);
    EXPECT_EQ(device.played(), (std::vector<ClipId>{move, win}));
    runner.RunSeconds(1.0);
    EXPECT_EQ(device.PlayCount(win), 1);
}

TEST_F(SFXControllerTest, ClickPlaysTheClickClipAndUnsetClipsPlayNothing) {
    sfx->Click();
    sfx->Click();
    EXPECT_EQ(device.played(), (std::vector<ClipId>{click, click})) << "one-shots mix";

    device.ClearPlayed();
    // A null clip is allowed and simply makes no sound, both for the click and for a swipe that
    // moves a block.
    sfx->clickClip = nullptr;
    sfx->moveClip = nullptr;
    sfx->Click();
    Play({".", "0"});
    model->Move(Coords::up);
    EXPECT_TRUE(device.played().empty());
}

TEST_F(SFXControllerTest, AnInactiveControllerHearsNothing) {
    Play({"...", "0.."});
    sfx->gameObject().SetActive(false);
    model->Move(Coords::right);
    // The level goes on moving while the controller is inactive. Swiping back returns the block to
    // the left, so the swipe after reactivation has room to move it.
    model->Move(Coords::left);
    EXPECT_TRUE(device.played().empty());

    sfx->gameObject().SetActive(true);
    runner.RunFrame();
    model->Move(Coords::right);
    EXPECT_EQ(device.played(), std::vector<ClipId>{move}) << "subscribed once again, not twice";
}

// Loads no scene on its own, so that each test can first take away the device or leave out the
// audio source.
class SFXWithoutDeviceTest : public testing::SoundTest {};

TEST_F(SFXWithoutDeviceTest, WithoutADeviceNothingPlaysAndThatIsLoggedOnce) {
    audio->setDevice(nullptr);
    // Captured from before the scene loads, so the one warning covers the loading and both clicks
    // together.
    LogCapture log;
    LoadSoundScene();
    sfx->UseSynthesisedClips();
    sfx->Click();
    sfx->Click();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);

    // A device handed over later plays.
    audio->setDevice(&device);
    sfx->Click();
    // Only the last click is heard: the two made without a device were dropped, not kept for
    // later.
    EXPECT_EQ(device.played().size(), 1u);
}

TEST_F(SFXWithoutDeviceTest, WithoutAnAudioSourceTheEffectsStillPlay) {
    LogCapture log;
    LoadSoundScene(/*withSource=*/false);
    // The missing source is warned about once while the scene loads, and the click is still
    // played.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    sfx->UseSynthesisedClips();
    sfx->Click();
    EXPECT_EQ(device.played(), std::vector<ClipId>{Id(sfx->clickClip)});
}

// Effects made ahead for the next scene at one rate are never what a device of another rate
// gets.
TEST_F(SFXWithoutDeviceTest, EffectsMadeAheadAreUsedOnlyAtTheRateTheyWereMadeFor) {
    struct SlowDevice : RecordingAudioDevice {
        int sampleRate() const override { return 22050; }
    } slow;
    LoadSoundScene();
    // The effects are made while the fixture's own device is installed, and only then is the
    // slower one put in. Reusing them would show as a sample rate other than 22050.
    SFXController::SynthesiseAhead(engine);
    audio->setDevice(&slow);
    sfx->UseSynthesisedClips();
    for (const SoundClip* clip : {&sfx->winClip, &sfx->moveClip, &sfx->emptyMoveClip, &sfx->clickClip}) {
        ASSERT_NE(*clip, nullptr);
        EXPECT_EQ((*clip)->sampleRate, 22050);
    }
    // The slow device is local to this test, so it is taken out before it goes out of scope and
    // the audio system is left without a dangling pointer.
    audio->setDevice(nullptr);
}

}  // namespace
}  // namespace vorlix
