/*
 * Follows the sound choice from the stored preference or the setter to the preference store and
 * the device's master volume. The setter only changes the choice, and the next frame applies and
 * stores it if it differs from the one already in effect, so the checks depend on where frames are
 * run. One test works without an audio system, and the last one restarts the engine on the same
 * preferences folder to show that the choice outlives it.
 */
#include "services/SoundController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SoundTestSupport.h"
#include "flow/PlayerPrefsService.h"
#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

class SoundControllerTest : public testing::SoundTest {};

TEST_F(SoundControllerTest, StoredOffMutesOnTheFirstFrame) {
    engine.prefs().SetInt(PlayerPrefsService::SOUND_ENABLED_KEY, 0);
    LoadSoundScene();
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f) << "nothing before the first frame";
    runner.RunFrame();
    EXPECT_FALSE(sound->SoundEnabled());
    EXPECT_FALSE(sound->cached());
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
    // The default of -1 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(engine.prefs().GetInt(PlayerPrefsService::SOUND_ENABLED_KEY, -1), 0);
}

TEST_F(SoundControllerTest, NoStoredChoiceStartsWithSoundAndWritesNothing) {
    LoadSoundScene();
    runner.Run(3);
    EXPECT_TRUE(sound->SoundEnabled());
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
    EXPECT_FALSE(engine.prefs().HasKey(PlayerPrefsService::SOUND_ENABLED_KEY));
}

TEST_F(SoundControllerTest, AChangeTakesEffectOnTheNextFrameAndTheLastOfAFrameWins) {
    LoadSoundScene();
    runner.RunFrame();

    sound->setSoundEnabled(false);
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f) << "applied by the frame, not the setter";
    runner.RunFrame();
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
    EXPECT_EQ(engine.prefs().GetInt(PlayerPrefsService::SOUND_ENABLED_KEY, -1), 0);

    sound->setSoundEnabled(true);
    runner.RunFrame();
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
    EXPECT_EQ(engine.prefs().GetInt(PlayerPrefsService::SOUND_ENABLED_KEY, -1), 1);

    // Off and on again within one frame: nothing written, the volume untouched.
    engine.prefs().DeleteKey(PlayerPrefsService::SOUND_ENABLED_KEY);
    // The key was deleted just before, so any write by the coming frame would show up as the key
    // being back.
    sound->setSoundEnabled(false);
    sound->setSoundEnabled(true);
    runner.RunFrame();
    EXPECT_FALSE(engine.prefs().HasKey(PlayerPrefsService::SOUND_ENABLED_KEY));
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
}

TEST_F(SoundControllerTest, WithoutAnAudioSystemTheChoiceIsStillStored) {
    Engine bare;
    HeadlessRunner bareRunner(bare);
    bare.RegisterScene("Sound", [](Scene& scene) {
        scene.CreateObject("Sound").AddComponent<SoundController>();
    });
    bare.LoadScene("Sound");
    // Four frames and two changes follow, yet only one warning may be logged for the missing audio
    // system. The capture starts after the scene is loaded, so it counts what the frames and
    // setters log.
    LogCapture log;
    bareRunner.RunFrame();
    SoundController::Instance().setSoundEnabled(false);
    bareRunner.Run(2);
    SoundController::Instance().setSoundEnabled(true);
    bareRunner.RunFrame();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "logged once";
    EXPECT_EQ(bare.prefs().GetInt(PlayerPrefsService::SOUND_ENABLED_KEY, -1), 1);
}

TEST(SoundPersistenceTest, SoundOffSurvivesARestartAndAppliesToALateDevice) {
    // The folder name joins the test seed with the address of a local variable to keep runs apart,
    // and the folder is emptied first in case an earlier run left one behind.
    const fs::path dir =
        fs::temp_directory_path() /
        ("vorlix-sound-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
    fs::remove_all(dir);
    const auto build = [](Scene& scene) {
        scene.CreateObject("Sound").AddComponent<SoundController>();
    };
    {
        // The first run lives in its own block, so its engine is destroyed before the folder is
        // read again. Its audio system never gets a device, and the choice is stored all the same.
        Engine engine;
        engine.OpenPrefs(dir);
        engine.AddSystem(std::make_unique<AudioSystem>());
        HeadlessRunner runner(engine);
        engine.RegisterScene("Sound", build);
        engine.LoadScene("Sound");
        runner.RunFrame();
        SoundController::Instance().setSoundEnabled(false);
        runner.RunFrame();
    }
    EXPECT_EQ(PrefsStore(dir).GetInt(PlayerPrefsService::SOUND_ENABLED_KEY, -1), 0);
    {
        Engine engine;
        engine.OpenPrefs(dir);
        AudioSystem& audio = engine.AddSystem(std::make_unique<AudioSystem>());
        HeadlessRunner runner(engine);
        engine.RegisterScene("Sound", build);
        engine.LoadScene("Sound");
        runner.RunFrame();
        // The window's device may open after the first frame: it starts muted all the same.
        RecordingAudioDevice device;
        audio.setDevice(&device);
        EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
        // The device is declared after the engine and so is destroyed first; detaching it keeps
        // the audio system from holding a dangling pointer.
        audio.setDevice(nullptr);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlix
