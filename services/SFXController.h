#pragma once

#include "core/GameplayModel.h"
#include "core/MoveData.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/audio/AudioSystem.h"
#include "services/AudioSource.h"

namespace vorlix {

// The game's sound effects: answers the gameplay hub's moves and wins, and clicks it is asked
// to make. Every effect is a one-shot on the object's AudioSource, so effects mix.
class SFXController : public SingletonBehaviour<SFXController> {
public:
    static constexpr double WIN_DELAY = 0.3;

    // The scene's clips; an unset clip plays nothing.
    SoundClip winClip;
    SoundClip moveClip;
    SoundClip emptyMoveClip;
    SoundClip clickClip;

    // Sets the four clips to the game's synthesised effects, made at the rate of the engine's
    // audio device (or a common rate when there is none yet), and loads them onto the device.
    void UseSynthesisedClips();
    // Makes those effects now for `engine`'s rate, for the next UseSynthesisedClips at that
    // rate to take rather than make: a scene about to be built has them made on a frame with
    // time to spare instead of the frame that builds it.
    static void SynthesiseAhead(const Engine& engine);
    // Whether effects made ahead wait for a controller to take them (for tests).
    static bool HasClipsAhead();

    void Click();
    void OnWin(GameplayModel& model);
    void OnWinDelayed();
    void OnMove(const MoveData& data);
    void OnEmptyMove();

    bool isPlayingMove() const { return mIsPlayingMove; }

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void Play(const SoundClip& clip);

    Ref<AudioSource> mAudioSource;
    bool mIsPlayingMove = false;
    bool mWarned = false;
};

}  // namespace vorlix
