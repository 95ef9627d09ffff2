#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/backends/sdl/SdlAddOns.h"

namespace vorlix {

// One-shot sounds through SDL2_mixer, opened once there is a device to play on. Opening the
// device or the mixer may fail (a headless machine has no device unless SDL_AUDIODRIVER
// names one; the mixer may not be installed): then the game runs silent after one log line
// and every call still succeeds.
class SdlAudio : public AudioDevice {
public:
    // Voices that can sound at once; more plays while all are busy are dropped.
    static constexpr int VOICES = 16;

    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const override { return mOpen; }
    int sampleRate() const override { return mRate; }
    ClipId Load(const AudioClip& clip) override;
    void Play(ClipId clip) override;
    void SetMasterVolume(float volume) override;
    float masterVolume() const override { return mVolume; }

private:
    struct Sound {
        std::vector<Uint8> data;  // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };

    // Frees the clips' chunks, closes the device and quits the audio subsystem.
    void Stop();

    std::vector<std::unique_ptr<Sound>> mSounds;
    const SdlMixerLibrary* mMixer = nullptr;  // set while the device is open
    bool mOpen = false;
    bool mSubsystem = false;
    int mRate = 48000;
    Uint16 mFormat = AUDIO_S16SYS;
    int mChannels = 2;
    float mVolume = 1.0f;
};

}  // namespace vorlix
