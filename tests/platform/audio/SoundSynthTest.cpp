#include "platform/audio/SoundSynth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/RecordingAudioDevice.h"

namespace vorlix {
namespace {

float Peak(const AudioClip& clip) {
    float peak = 0.0f;
    for (float s : clip.samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

// Sign changes per second: a rough measure of pitch.
float CrossingRate(const AudioClip& clip) {
    int crossings = 0;
    for (std::size_t i = 1; i < clip.samples.size(); ++i) {
        crossings += (clip.samples[i - 1] < 0.0f) != (clip.samples[i] < 0.0f);
    }
    return crossings / clip.duration();
}

TEST(SoundSynthTest, ClipsAreShortCleanAndNeverClip) {
    for (int rate : {44100, 48000}) {
        for (SynthClip which :
             {SynthClip::Move, SynthClip::EmptyMove, SynthClip::Win, SynthClip::Click}) {
            SCOPED_TRACE(static_cast<int>(which));
            const AudioClip clip = SoundSynth::Build(which, rate);
            ASSERT_FALSE(clip.empty());
            EXPECT_EQ(clip.sampleRate, rate);
            EXPECT_GT(clip.duration(), 0.02f);
            EXPECT_LE(clip.duration(), 1.2f);
            const float peak = Peak(clip);
            EXPECT_LE(peak, 1.0f);
            EXPECT_GT(peak, 0.2f);
            // Starting and ending at silence: no click at either end.
            EXPECT_LT(std::abs(clip.samples.front()), 0.02f);
            EXPECT_LT(std::abs(clip.samples.back()), 0.02f);
            double sum = 0.0;
            for (float s : clip.samples) {
                sum += s;
            }
            EXPECT_LT(std::abs(sum / clip.samples.size()), 0.02) << "no DC offset";
        }
    }
}

TEST(SoundSynthTest, EachClipHasItsOwnCharacter) {
    const AudioClip move = SoundSynth::MoveBlip(48000);
    const AudioClip knock = SoundSynth::EmptyKnock(48000);
    const AudioClip win = SoundSynth::WinChime(48000);
    const AudioClip click = SoundSynth::Click(48000);
    EXPECT_LT(CrossingRate(knock), CrossingRate(move)) << "the knock is lower than the blip";
    EXPECT_LT(CrossingRate(move), CrossingRate(click)) << "the click is the brightest";
    EXPECT_GT(win.duration(), move.duration() * 3) << "the chime rings on";
    EXPECT_LT(click.duration(), 0.05f);
}

TEST(SoundSynthTest, RecordingDeviceRemembersPlaysAndClampsVolume) {
    RecordingAudioDevice device;
    const ClipId click = device.Load(SoundSynth::Click(device.sampleRate()));
    EXPECT_EQ(device.Load(AudioClip{}), NO_CLIP);
    device.Play(click);
    device.Play(NO_CLIP);
    device.Play(click);
    EXPECT_EQ(device.PlayCount(click), 2);
    EXPECT_EQ(device.played().size(), 2u);
    device.SetMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
    device.SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
}

}  // namespace
}  // namespace vorlix
