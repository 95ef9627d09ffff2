#pragma once

#include "platform/engine/Mediator.h"
#include "ui/LevelButtons.h"

namespace vorlix {

// Connects the level selector on its object to the preferences, the level generator and the
// game flow: every step stores and generates the chosen level, the settled choice is loaded,
// swipes and board taps are off while a choice is made, and a jump clicks.
class LevelButtonsMediator : public Mediator<LevelButtons> {
protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void OnSwitchStart(int levelID);
    void OnSwitch(int levelID);
    void OnSwitchEnd(int levelID);
    void OnJumpSound();
    void SetInputEnabled(bool enabled);

    bool mSubscribed = false;
    // Input was switched off by a choice that has not settled yet.
    bool mInputOff = false;
};

}  // namespace vorlix
