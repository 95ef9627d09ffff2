#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioDevice.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "services/AudioSource.h"
#include "services/SFXController.h"
#include "services/SoundController.h"

namespace vorlix::testing {

// A headless engine whose audio system plays into a recording device, with the hub emptied
// around each test.
class SoundTest : public ::testing::Test {
protected:
    SoundTest() {
        Gameplay::setModel(nullptr);
        audio = &engine.AddSystem(std::make_unique<AudioSystem>());
        audio->setDevice(&device);
    }
    ~SoundTest() override { Gameplay::setModel(nullptr); }

    // Loads a scene with one object holding an AudioSource, the effects and the sound choice.
    void LoadSoundScene(bool withSource = true) {
        engine.RegisterScene("Sound", [withSource](Scene& scene) {
            GameObject& object = scene.CreateObject("Sound");
            if (withSource) {
                object.AddComponent<AudioSource>();
            }
            object.AddComponent<SFXController>();
            object.AddComponent<SoundController>();
        });
        engine.LoadScene("Sound");
        sfx = &SFXController::Instance();
        sound = &SoundController::Instance();
    }

    // What the device gave `clip` (loading it now if it was not yet).
    ClipId Id(const SoundClip& clip) { return audio->Load(clip); }

    RecordingAudioDevice device;
    Engine engine;
    HeadlessRunner runner{engine};
    AudioSystem* audio = nullptr;
    SFXController* sfx = nullptr;
    SoundController* sound = nullptr;
};

}  // namespace vorlix::testing
