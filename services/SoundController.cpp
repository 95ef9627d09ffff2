/*
 * Compares the chosen state with the last applied one on each frame; a difference is stored and
 * sent to the master volume as 1 or 0.
 */
#include "services/SoundController.h"

#include "flow/PlayerPrefsService.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/audio/AudioSystem.h"

namespace vorlix {

void SoundController::OnStart() {
    mSoundEnabled = PlayerPrefsService::Instance().soundEnabled();
}

void SoundController::OnFrame() {
    if (mSoundEnabled == mCached) {
        return;
    }
    PlayerPrefsService::Instance().setSoundEnabled(mSoundEnabled);
    if (AudioSystem* audio = engine().GetSystem<AudioSystem>()) {
        audio->SetMasterVolume(mSoundEnabled ? 1.0f : 0.0f);
    } else if (!mWarned) {
        mWarned = true;
        Log::Warning("SoundController: no audio system, the sound choice is only stored");
    }
    // Done without an audio system too, so a change is stored once and not on every frame.
    mCached = mSoundEnabled;
}

}  // namespace vorlix
