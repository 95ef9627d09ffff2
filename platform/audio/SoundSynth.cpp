#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vorlix {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

AudioClip Silence(int sampleRate, float seconds) {
    AudioClip clip;
    clip.sampleRate = std::clamp(sampleRate, 8000, 192000);
    clip.samples.assign(static_cast<std::size_t>(seconds * clip.sampleRate), 0.0f);
    return clip;
}

// Linear attack into an exponential decay with time constant `decay`.
float Envelope(float t, float attack, float decay) {
    if (t < attack) {
        return t / attack;
    }
    return std::exp(-(t - attack) / decay);
}

// A private noise source, so building sounds never draws from the game's shared random
// generator (levels depend on its sequence).
class Noise {
public:
    float Next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return static_cast<float>(mState) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t mState = 0x2545F491u;
};

// Scales the clip to `peak` and fades its last `fadeSeconds` to silence, so it never ends
// on a step (an audible click).
void Finish(AudioClip& clip, float peak, float fadeSeconds = 0.004f) {
    float largest = 0.0f;
    for (float s : clip.samples) {
        largest = std::max(largest, std::abs(s));
    }
    const float gain = largest > 0.0f ? peak / largest : 0.0f;
    const std::size_t fade =
        std::min(clip.samples.size(), static_cast<std::size_t>(clip.sampleRate * fadeSeconds));
    const std::size_t n = clip.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        float s = clip.samples[i] * gain;
        if (i + fade >= n && fade > 0) {
            s *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
        }
        clip.samples[i] = s;
    }
}

// A decaying sine: sin(2 pi frequency t) * level * Envelope(t, attack, decay). The sine turns
// a phasor and the decay multiplies by a constant each sample: a second of sines and
// exponentials computed afresh per sample costs milliseconds, on the frame that builds the
// game scene.
struct Partial {
    double frequency;
    float level;
    float attack;
    float decay;
};

// Adds the partials to the clip from sample `first` on, t counted from there; stepped
// together, so that their recurrences overlap.
template <std::size_t N>
void AddPartials(AudioClip& clip, std::size_t first, const Partial (&partials)[N]) {
    const double rate = clip.sampleRate;
    double turnCos[N], turnSin[N], fall[N], re[N], im[N], envelope[N];
    for (std::size_t p = 0; p < N; ++p) {
        const double step = 2.0 * std::numbers::pi * partials[p].frequency / rate;
        turnCos[p] = std::cos(step);
        turnSin[p] = std::sin(step);
        fall[p] = std::exp(-1.0 / (static_cast<double>(partials[p].decay) * rate));
        re[p] = 1.0;
        im[p] = 0.0;
        envelope[p] = -1.0;  // the decay's value, once past the attack
    }
    for (std::size_t i = first; i < clip.samples.size(); ++i) {
        double sum = 0.0;
        for (std::size_t p = 0; p < N; ++p) {
            double e = envelope[p];
            if (e >= 0.0) {
                envelope[p] *= fall[p];
            } else {
                const double t = static_cast<double>(i - first) / rate;
                const double attack = partials[p].attack;
                e = t < attack ? t / attack : std::exp(-(t - attack) / partials[p].decay);
                if (t >= attack) {
                    envelope[p] = e * fall[p];
                }
            }
            sum += partials[p].level * e * im[p];
            const double nextRe = re[p] * turnCos[p] - im[p] * turnSin[p];
            im[p] = re[p] * turnSin[p] + im[p] * turnCos[p];
            re[p] = nextRe;
        }
        clip.samples[i] += static_cast<float>(sum);
    }
}

}  // namespace

AudioClip SoundSynth::MoveBlip(int sampleRate) {
    AudioClip clip = Silence(sampleRate, 0.12f);
    const float rate = static_cast<float>(clip.sampleRate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        // An upward glide from 440 to 660 Hz, mostly over the first 40 ms.
        const float frequency = 660.0f - 220.0f * std::exp(-t / 0.02f);
        phase += TWO_PI * frequency / rate;
        const float tone = std::sin(phase) + 0.12f * std::sin(2.0f * phase);
        clip.samples[i] = tone * Envelope(t, 0.005f, 0.028f);
    }
    Finish(clip, 0.45f);
    return clip;
}

AudioClip SoundSynth::EmptyKnock(int sampleRate) {
    AudioClip clip = Silence(sampleRate, 0.16f);
    const float rate = static_cast<float>(clip.sampleRate);
    Noise noise;
    float low = 0.0f;
    const float smoothing = 1.0f - std::exp(-TWO_PI * 700.0f / rate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float frequency = 95.0f + 70.0f * std::exp(-t / 0.03f);
        phase += TWO_PI * frequency / rate;
        const float body = std::sin(phase) * Envelope(t, 0.002f, 0.035f);
        low += (noise.Next() - low) * smoothing;
        const float thud = low * Envelope(t, 0.001f, 0.008f);
        clip.samples[i] = body + 1.5f * thud;
    }
    Finish(clip, 0.55f);
    return clip;
}

AudioClip SoundSynth::WinChime(int sampleRate) {
    AudioClip clip = Silence(sampleRate, 1.0f);
    const float rate = static_cast<float>(clip.sampleRate);
    // A rising major arpeggio (E, G sharp, B, E).
    constexpr double NOTES[] = {659.26, 830.61, 987.77, 1318.51};
    constexpr float SPACING = 0.075f;
    for (int n = 0; n < 4; ++n) {
        const auto first = static_cast<std::size_t>(SPACING * static_cast<float>(n) * rate);
        const double f = NOTES[n];
        const float level = n == 3 ? 1.0f : 0.8f;
        // Bell-like: upper partials ring shorter than the fundamental.
        AddPartials(clip, first,
                    {Partial{f, level, 0.003f, 0.32f}, Partial{2.0 * f, 0.3f * level, 0.003f, 0.14f},
                     Partial{3.01 * f, 0.1f * level, 0.002f, 0.07f}});
    }
    Finish(clip, 0.6f, 0.2f);
    return clip;
}

AudioClip SoundSynth::Click(int sampleRate) {
    AudioClip clip = Silence(sampleRate, 0.035f);
    const float rate = static_cast<float>(clip.sampleRate);
    Noise noise;
    float previous = 0.0f;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float tone = std::sin(TWO_PI * 1800.0f * t) * Envelope(t, 0.0008f, 0.005f);
        // Differenced noise: a bright tick without low rumble.
        const float n = noise.Next();
        const float tick = (n - previous) * Envelope(t, 0.0003f, 0.0015f);
        previous = n;
        clip.samples[i] = tone + 0.4f * tick;
    }
    Finish(clip, 0.4f);
    return clip;
}

AudioClip SoundSynth::Build(SynthClip clip, int sampleRate) {
    switch (clip) {
        case SynthClip::Move:
            return MoveBlip(sampleRate);
        case SynthClip::EmptyMove:
            return EmptyKnock(sampleRate);
        case SynthClip::Win:
            return WinChime(sampleRate);
        case SynthClip::Click:
            return Click(sampleRate);
    }
    return {};
}

}  // namespace vorlix
