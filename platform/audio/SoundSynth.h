#pragma once

#include "platform/audio/AudioClip.h"

namespace vorlix {

enum class SynthClip { Move, EmptyMove, Win, Click };

// Builds the game's sound effects from oscillators at start-up, so no audio files ship.
// Every clip starts and ends at silence and peaks well below full scale, leaving headroom
// for several voices at once.
class SoundSynth {
public:
    // A soft rising blip: blocks moved.
    static AudioClip MoveBlip(int sampleRate);
    // A dull low knock: a swipe that moved nothing.
    static AudioClip EmptyKnock(int sampleRate);
    // A short bright arpeggio of bell tones: a level won.
    static AudioClip WinChime(int sampleRate);
    // A tiny tick: a button or a jump in the level selector.
    static AudioClip Click(int sampleRate);

    static AudioClip Build(SynthClip clip, int sampleRate);
};

}  // namespace vorlix
