/*
 * Plays one-shot clips through the engine's AudioSystem. The member overload passes its own engine
 * and log-once flag to the static one, which does the work.
 */
#include "services/AudioSource.h"

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"

namespace vorlix {

void AudioSource::PlayOneShot(const SoundClip& clip) {
    PlayOneShot(engine(), clip, mWarned);
}

void AudioSource::PlayOneShot(Engine& engine, const SoundClip& clip, bool& warned) {
    // Tested before the device, so an unset clip never uses up the one warning.
    if (!clip) {
        return;
    }
    AudioSystem* audio = engine.GetSystem<AudioSystem>();
    if (audio == nullptr || audio->device() == nullptr) {
        if (!warned) {
            // The flag belongs to the caller and is never reset here.
            warned = true;
            Log::Warning(audio == nullptr ? "AudioSource: no audio system, sounds stay silent"
                                          : "AudioSource: no audio device, sounds stay silent");
        }
        return;
    }
    audio->Play(clip);
}

}  // namespace vorlix
