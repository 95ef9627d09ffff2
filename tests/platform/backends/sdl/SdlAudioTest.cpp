/*
 * Checks sound output with no sound card, at its two extremes. An unknown driver leaves the audio
 * silent but usable; SDL's disk driver writes the mixed sound to a file, whose loudest sample
 * shows whether clips were heard and the master volume applied. The driver is chosen through the
 * environment, so it is set before each SdlAudio is created and cleared afterwards.
 */
#include "platform/backends/sdl/SdlAudio.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/audio/SoundSynth.h"

namespace vorlix {
namespace {

TEST(SdlAudioTest, WithoutADeviceTheGameRunsSilentAfterOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    {
        SdlAudio audio;
        EXPECT_FALSE(audio.available());
        const ClipId click = audio.Load(SoundSynth::Click(audio.sampleRate()));
        // Loading still hands out a real id without a device, so callers need no special case.
        // Playing an unknown id must be harmless too, and a volume of 2.0 is limited to 1.0.
        EXPECT_NE(click, NO_CLIP);
        audio.Play(click);
        audio.Play(12345);
        audio.SetMasterVolume(2.0f);
        EXPECT_FLOAT_EQ(audio.masterVolume(), 1.0f);
    }
    // Exactly one entry, so neither the calls above nor the unknown id may log anything more.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].message.find("Sound off"), std::string::npos);
    unsetenv("SDL_AUDIODRIVER");
}

// Plays through SDL's disk driver, which writes the mixed output to a file in real time,
// and returns the loudest 16-bit sample written.
int PlayToDisk(float masterVolume) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vorlix_audio_test_" + std::to_string(getpid()) + ".raw"))
                                 .string();
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // Stays at -1 if the file holds no samples, which keeps "nothing was written" apart from a
    // true silence of 0.
    int loudest = -1;
    {
        SdlAudio audio;
        EXPECT_TRUE(audio.available());
        if (!audio.available()) {
            return -1;
        }
        audio.SetMasterVolume(masterVolume);
        const ClipId move = audio.Load(SoundSynth::MoveBlip(audio.sampleRate()));
        const ClipId win = audio.Load(SoundSynth::WinChime(audio.sampleRate()));
        // More voices than SDL_mixer's default of 8, all at once.
        for (int i = 0; i < 10; ++i) {
            audio.Play(i % 2 ? move : win);
        }
        // Mixing runs in real time, so the clips need a moment to reach the file before the audio
        // object is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    // Stops before an odd last byte, which would be half a sample.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Samples are stored low byte first: 0x18 then 0xFC make 0xFC18, which is -1000 as a
        // signed value and counts as a loudness of 1000.
        const auto sample = static_cast<std::int16_t>(
            static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    std::remove(path.c_str());
    return loudest;
}

TEST(SdlAudioTest, ClipsMixIntoTheOutputAndMasterVolumeScalesThem) {
    EXPECT_GT(PlayToDisk(1.0f), 2000);
    // Equality with 0 also proves that samples were written, since an empty file would give -1.
    EXPECT_EQ(PlayToDisk(0.0f), 0) << "master volume 0 mutes every voice";
}

}  // namespace
}  // namespace vorlix
