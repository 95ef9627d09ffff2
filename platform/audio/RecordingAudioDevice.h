#pragma once

#include <algorithm>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace vorlix {

// A silent device that remembers what was played: the headless runner's sound, and what
// tests of sound-playing code look at.
class RecordingAudioDevice : public AudioDevice {
public:
    bool available() const override { return false; }
    int sampleRate() const override { return 48000; }

    ClipId Load(const AudioClip& clip) override {
        if (clip.empty()) {
            return NO_CLIP;
        }
        mDurations.push_back(clip.duration());
        return static_cast<ClipId>(mDurations.size()) - 1;
    }
    void Play(ClipId clip) override {
        if (clip >= 0 && clip < static_cast<ClipId>(mDurations.size())) {
            mPlayed.push_back(clip);
        }
    }
    void SetMasterVolume(float volume) override { mVolume = std::clamp(volume, 0.0f, 1.0f); }
    float masterVolume() const override { return mVolume; }

    // Every clip played, in order.
    const std::vector<ClipId>& played() const { return mPlayed; }
    int PlayCount(ClipId clip) const {
        return static_cast<int>(std::count(mPlayed.begin(), mPlayed.end(), clip));
    }
    void ClearPlayed() { mPlayed.clear(); }

private:
    std::vector<float> mDurations;
    std::vector<ClipId> mPlayed;
    float mVolume = 1.0f;
};

}  // namespace vorlix
