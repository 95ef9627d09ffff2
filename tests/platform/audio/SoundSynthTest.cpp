/*
 * Measures the synthesised clips as plain sample arrays, by peak, mean, length and rate of sign
 * changes, so that no sound hardware is needed. The win chime is also compared with a reference
 * computed here from its formula. The last test uses the recording device, which stands in for a
 * real output and remembers what was played.
 */
#include "platform/audio/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/RecordingAudioDevice.h"

namespace vorlix {
namespace {

// The largest distance from zero on either side; 0 for a clip without samples.
float Peak(const AudioClip& clip) {
    float peak = 0.0f;
    for (float s : clip.samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

// Sign changes per second: a rough measure of pitch.
float CrossingRate(const AudioClip& clip) {
    // A pure tone changes sign twice a cycle, so 440 Hz gives about 880 a second. That is enough
    // to rank clips by pitch, not to name a note.
    int crossings = 0;
    for (std::size_t i = 1; i < clip.samples.size(); ++i) {
        // The comparison adds 0 or 1. A sample of exactly zero counts as positive, so touching
        // zero from above is no crossing.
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
            // A lower bound as well, so that a clip that is nearly silent fails.
            EXPECT_GT(peak, 0.2f);
            // Starting and ending at silence: no click at either end.
            EXPECT_LT(std::abs(clip.samples.front()), 0.02f);
            EXPECT_LT(std::abs(clip.samples.back()), 0.02f);
            // Summed in double, since tens of thousands of small floats would gather rounding
            // errors in a float.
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

TEST(SoundSynthTest, TheChimeIsItsBellTonesAsWrittenSampleForSample) {
    // Each partial computed afresh, in double: sin(2 pi f t) under a linear attack and an
    // exponential decay.
    const int rate = 44100;
    const AudioClip win = SoundSynth::WinChime(rate);
    const double notes[] = {659.26, 830.61, 987.77, 1318.51};
    // Rises in a straight line to 1 at the end of the attack, then falls by a factor of e per
    // decay time. With an attack of 0.003, t = 0.0015 gives 0.5; both branches meet at 1, so there
    // is no step between them.
    const auto envelope = [](double t, double attack, double decay) {
        return t < attack ? t / attack : std::exp(-(t - attack) / decay);
    };
    std::vector<double> reference(win.samples.size(), 0.0);
    for (int n = 0; n < 4; ++n) {
        // The notes enter 0.075 s apart and ring over one another. The second starts at 0.075 *
        // 44100 = 3307.5, cut to sample 3307.
        const auto first = static_cast<std::size_t>(0.075f * static_cast<float>(n) * rate);
        const double level = n == 3 ? 1.0 : 0.8;
        for (std::size_t i = first; i < reference.size(); ++i) {
            const double t = static_cast<double>(i - first) / rate;
            const double w = 2.0 * 3.14159265358979323846 * notes[n] * t;
            reference[i] += level * (std::sin(w) * envelope(t, 0.003, 0.32) +
                                     0.3 * std::sin(2.0 * w) * envelope(t, 0.003, 0.14) +
                                     0.1 * std::sin(3.01 * w) * envelope(t, 0.002, 0.07));
        }
    }
    double peak = 0.0;
    for (double r : reference) {
        peak = std::max(peak, std::abs(r));
    }
    // Scaled to its peak; the last 0.2 s fade out.
    const double gain = Peak(win) / peak;
    double worst = 0.0;
    // Stops at sample 35280 (0.8 * 44100), ahead of the fade, which the reference leaves out. The
    // clip must be at least that long for the indexing to hold.
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.8 * rate); ++i) {
        worst = std::max(worst, std::abs(win.samples[i] - gain * reference[i]));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(SoundSynthTest, RecordingDeviceRemembersPlaysAndClampsVolume) {
    RecordingAudioDevice device;
    const ClipId click = device.Load(SoundSynth::Click(device.sampleRate()));
    // A clip without samples gets no id of its own.
    EXPECT_EQ(device.Load(AudioClip{}), NO_CLIP);
    device.Play(click);
    // Playing NO_CLIP leaves no record: three calls to Play, two plays remembered.
    device.Play(NO_CLIP);
    device.Play(click);
    EXPECT_EQ(device.PlayCount(click), 2);
    EXPECT_EQ(device.played().size(), 2u);
    // The volume is held to the range 0 to 1, so 3 becomes 1 and -1 becomes 0.
    device.SetMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
    device.SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
}

}  // namespace
}  // namespace vorlix
