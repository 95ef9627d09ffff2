#pragma once

#include <string>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace vorlix {

class GameflowController;

// Keeps the swipes of the level in play, from its install or restart, and on a win hands the
// level and its swipes to the game services that prove scores (when they are there), beside
// the score report of the progress step. Swipes that moved nothing change nothing and are
// left out.
class WinProofMediator : public Component {
public:
    void OnGameplayRequest(GameplayModel& model);
    void OnMove(Coords direction);
    void OnWin(GameplayModel& model);

    // The swipes kept for the level in play.
    const std::vector<std::string>& moves() const { return mMoves; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Ref<GameflowController> mGameflowController;
    // The model the swipes belong to; only compared, never used.
    const GameplayModel* mModel = nullptr;
    std::vector<std::string> mMoves;
};

}  // namespace vorlix
