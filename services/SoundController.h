#pragma once

#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

// The player's sound on/off choice: read from the preferences when the component starts, and
// applied to the master volume and stored on the frame after it changes, so several changes
// within one frame come to the last.
class SoundController : public SingletonBehaviour<SoundController> {
public:
    bool SoundEnabled() const { return mSoundEnabled; }
    void setSoundEnabled(bool value) { mSoundEnabled = value; }

    // The choice last applied to the master volume.
    bool cached() const { return mCached; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    bool mSoundEnabled = true;
    // True at first: a stored "on" changes nothing, a stored "off" mutes on the first frame.
    bool mCached = true;
    bool mWarned = false;
};

}  // namespace vorlix
