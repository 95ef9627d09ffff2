#pragma once

#include "core/GameplayModel.h"
#include "platform/Component.h"

namespace vorlix {

// Stands in for the HUD until it exists: a win switches swipes off, the next tap on the board
// goes on to the next level, and every new board switches swipes back on.
class WinTapMediator : public Component {
protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void OnWin(GameplayModel& model);
    void OnClick();
    void OnGameplayRequest(GameplayModel& model);

    bool mWon = false;
};

}  // namespace vorlix
