#pragma once

#include "platform/audio/AudioClip.h"

namespace vorlix {

// A clip handed to a device once; NO_CLIP plays nothing.
using ClipId = int;
constexpr ClipId NO_CLIP = -1;

// Where one-shot sounds go. Every Play starts a new voice that mixes with those still
// sounding. A device without hardware accepts every call and stays silent.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Whether sound actually reaches a speaker.
    virtual bool available() const = 0;
    // The rate clips are best made at (no resampling on load).
    virtual int sampleRate() const = 0;

    // Converts the clip to the device's format once; the returned id stays valid for the
    // device's lifetime. An empty clip gives NO_CLIP.
    virtual ClipId Load(const AudioClip& clip) = 0;
    virtual void Play(ClipId clip) = 0;

    // Scales every voice, 0 (mute) to 1 (full); values outside are clamped.
    virtual void SetMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
};

}  // namespace vorlix
