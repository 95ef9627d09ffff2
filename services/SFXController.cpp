#include "services/SFXController.h"

#include <memory>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/audio/SoundSynth.h"

namespace vorlix {

void SFXController::UseSynthesisedClips() {
    AudioSystem* audio = engine().GetSystem<AudioSystem>();
    const int rate = audio != nullptr ? audio->sampleRate() : 48000;
    winClip = std::make_shared<const AudioClip>(SoundSynth::WinChime(rate));
    moveClip = std::make_shared<const AudioClip>(SoundSynth::MoveBlip(rate));
    emptyMoveClip = std::make_shared<const AudioClip>(SoundSynth::EmptyKnock(rate));
    clickClip = std::make_shared<const AudioClip>(SoundSynth::Click(rate));
    if (audio != nullptr) {
        // Converted now, so the first swipe does not wait for it.
        for (const SoundClip* clip : {&winClip, &moveClip, &emptyMoveClip, &clickClip}) {
            audio->Load(*clip);
        }
    }
}

void SFXController::OnCreated() {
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
    Gameplay::OnWin.Remove(this, &SFXController::OnWin);
    Gameplay::OnMovableMoved.Remove(this, &SFXController::OnMove);
    Gameplay::OnEmptyMove.Remove(this, &SFXController::OnEmptyMove);
}

void SFXController::OnFrame() {
    mIsPlayingMove = false;
}

void SFXController::Click() {
    Play(clickClip);
}

void SFXController::OnWin(GameplayModel&) {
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
    if (AudioSource* source = mAudioSource.get()) {
        source->PlayOneShot(clip);
    } else {
        AudioSource::PlayOneShot(engine(), clip, mWarned);
    }
}

}  // namespace vorlix
