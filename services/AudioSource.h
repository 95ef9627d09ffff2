#pragma once

#include "platform/engine/Component.h"
#include "platform/audio/AudioSystem.h"

namespace vorlix {

class Engine;

// Plays clips on the engine's audio device for the object it sits on.
class AudioSource : public Component {
public:
    // Starts `clip` without stopping what still sounds. An unset clip plays nothing. Without
    // an audio system or device nothing plays, and that is logged once per source.
    void PlayOneShot(const SoundClip& clip);

    // The same for code that has no source of its own; `warned` carries the log-once state.
    static void PlayOneShot(Engine& engine, const SoundClip& clip, bool& warned);

private:
    bool mWarned = false;
};

}  // namespace vorlix
