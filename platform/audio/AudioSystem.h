#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace vorlix {

// A clip as game code holds it: shared, so copies of a component play the same sound and the
// device loads it once.
using SoundClip = std::shared_ptr<const AudioClip>;

// The engine's sound: the device the backend hands over (none until then, and none at all
// without sound), clips loaded onto it once each, and the master volume.
class AudioSystem : public EngineSystem {
public:
    AudioDevice* device() const { return mDevice; }
    // The device must outlive this system or be replaced first. Clips are loaded again on a new
    // device; the master volume set so far carries over to it.
    void setDevice(AudioDevice* device) {
        mDevice = device;
        mLoaded.clear();
        if (mDevice != nullptr && mVolumeSet) {
            mDevice->SetMasterVolume(mVolume);
        }
    }

    // The rate clips are best made at: the device's, or a common rate without one.
    int sampleRate() const { return mDevice != nullptr ? mDevice->sampleRate() : 48000; }

    // Starts a one-shot voice that mixes with those still sounding. False when nothing could be
    // played: no clip, an empty one, or no device.
    bool Play(const SoundClip& clip) {
        if (!clip || mDevice == nullptr) {
            return false;
        }
        const ClipId id = Load(clip);
        if (id == NO_CLIP) {
            return false;
        }
        mDevice->Play(id);
        return true;
    }

    // 0 (mute) to 1 (full), clamped; kept for a device that comes later.
    void SetMasterVolume(float volume) {
        mVolume = std::clamp(volume, 0.0f, 1.0f);
        mVolumeSet = true;
        if (mDevice != nullptr) {
            mDevice->SetMasterVolume(mVolume);
        }
    }
    float masterVolume() const { return mDevice != nullptr ? mDevice->masterVolume() : mVolume; }

    // Loads `clip` onto the device unless it already is (to spare the first play the work); its
    // id there, NO_CLIP without a clip or a device.
    ClipId Load(const SoundClip& clip) {
        if (!clip || mDevice == nullptr) {
            return NO_CLIP;
        }
        for (const auto& [loaded, id] : mLoaded) {
            if (loaded == clip) {
                return id;
            }
        }
        // Holding the clip keeps its address from being reused by another one.
        const ClipId id = mDevice->Load(*clip);
        mLoaded.emplace_back(clip, id);
        return id;
    }

private:
    AudioDevice* mDevice = nullptr;
    std::vector<std::pair<SoundClip, ClipId>> mLoaded;
    float mVolume = 1.0f;
    bool mVolumeSet = false;
};

}  // namespace vorlix
