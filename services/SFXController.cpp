/*
 * Plays the game's sound effects in answer to Gameplay events and to direct Click calls. The clips
 * can be synthesised early into sAhead, from which UseSynthesisedClips takes them, or made on the
 * spot. Every effect ends in Play, which prefers the object's AudioSource and otherwise goes
 * straight to the engine's audio system. Subscriptions last from OnActivated to OnDeactivated.
 */
#include "services/SFXController.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/audio/SoundSynth.h"

namespace vorlix {

namespace {

struct SynthesisedClips {
    int rate = 0;
    SoundClip win, move, emptyMove, click;
};

// Made by SynthesiseAhead and not yet taken.
std::optional<SynthesisedClips> sAhead;

int SampleRate(const Engine& engine) {
    const AudioSystem* audio = engine.GetSystem<AudioSystem>();
    // The same fallback serves making ahead and taking, so clips made before an audio system
    // exists still match if there is none later.
    return audio != nullptr ? audio->sampleRate() : 48000;
}

SynthesisedClips Synthesise(int rate) {
    return {rate, std::make_shared<const AudioClip>(SoundSynth::WinChime(rate)),
            std::make_shared<const AudioClip>(SoundSynth::MoveBlip(rate)),
            std::make_shared<const AudioClip>(SoundSynth::EmptyKnock(rate)),
            std::make_shared<const AudioClip>(SoundSynth::Click(rate))};
}

}  // namespace

void SFXController::SynthesiseAhead(const Engine& engine) {
    const int rate = SampleRate(engine);
    // Repeated calls at one rate cost nothing; a changed rate replaces the waiting set.
    if (!sAhead || sAhead->rate != rate) {
        sAhead = Synthesise(rate);
    }
}

bool SFXController::HasClipsAhead() {
    return sAhead.has_value();
}

void SFXController::UseSynthesisedClips() {
    AudioSystem* audio = engine().GetSystem<AudioSystem>();
    const int rate = SampleRate(engine());
    // The set is taken only at the matching rate: made at 44100 for a device now at 48000, it is
    // passed over and new clips are synthesised.
    SynthesisedClips clips = sAhead && sAhead->rate == rate ? *std::move(sAhead) : Synthesise(rate);
    // Moving out of an optional leaves it engaged, so the reset is what makes HasClipsAhead false.
    // It also discards a set of the wrong rate.
    sAhead.reset();
    winClip = std::move(clips.win);
    moveClip = std::move(clips.move);
    emptyMoveClip = std::move(clips.emptyMove);
    clickClip = std::move(clips.click);
    if (audio != nullptr) {
        // Converted now, so the first swipe does not wait for it.
        for (const SoundClip* clip : {&winClip, &moveClip, &emptyMoveClip, &clickClip}) {
            audio->Load(*clip);
        }
    }
}

void SFXController::OnCreated() {
    // Looked up once: an AudioSource added to the object later is not picked up.
    mAudioSource = gameObject().GetComponent<AudioSource>();
    if (!mAudioSource) {
        Log::Warning("SFXController: no AudioSource on " + gameObject().name() +
                     ", playing straight to the audio device");
    }
}

void SFXController::OnActivated() {
    Gameplay::OnWin.Add(this, &SFXController::OnWin);
    Gameplay::OnMovableMoved.Add(this, &SFXController::OnMove);
    Gameplay::OnEmptyMove.Add(this, &SFXController::OnEmptyMove);
}

void SFXController::OnDeactivated() {
    // Each Add in OnActivated needs its Remove here, or an inactive controller would go on
    // answering the hub.
    Gameplay::OnWin.Remove(this, &SFXController::OnWin);
    Gameplay::OnMovableMoved.Remove(this, &SFXController::OnMove);
    Gameplay::OnEmptyMove.Remove(this, &SFXController::OnEmptyMove);
}

void SFXController::OnFrame() {
    // Lets the next move sound again: three blocks moved between two of these calls make one
    // sound.
    mIsPlayingMove = false;
}

void SFXController::Click() {
    Play(clickClip);
}

void SFXController::OnWin(GameplayModel&) {
    // The clip is read when the delay ends, so a winClip replaced in the meantime is the one
    // heard.
    CallAfter(WIN_DELAY, [this] { OnWinDelayed(); });
}

void SFXController::OnWinDelayed() {
    Play(winClip);
}

void SFXController::OnMove(const MoveData&) {
    // Every block of a swipe moves in the same frame: one sound for all of them.
    if (!mIsPlayingMove) {
        Play(moveClip);
    }
    mIsPlayingMove = true;
}

void SFXController::OnEmptyMove() {
    Play(emptyMoveClip);
}

void SFXController::Play(const SoundClip& clip) {
    // Asked at each play, so a source destroyed since creation leads to the direct route instead.
    if (AudioSource* source = mAudioSource.get()) {
        source->PlayOneShot(clip);
    } else {
        AudioSource::PlayOneShot(engine(), clip, mWarned);
    }
}

}  // namespace vorlix
