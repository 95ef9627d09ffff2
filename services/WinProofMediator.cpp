/*
 * Collects the names of the directions moved on one model and hands them over with the level when
 * that model is won. A gameplay request or a move on another model empties the list first, so
 * moves of two models do not mix.
 */
#include "services/WinProofMediator.h"

#include "core/Direction.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "platform/engine/Engine.h"
#include "platform/services/games/WinProofs.h"

namespace vorlix {

void WinProofMediator::OnActivated() {
    mGameflowController = &GameflowController::Instance();
    mGameflowController->OnGameplayRequest.Add(this, &WinProofMediator::OnGameplayRequest);
    Gameplay::OnMove.Add(this, &WinProofMediator::OnMove);
    Gameplay::OnWin.Add(this, &WinProofMediator::OnWin);
}

void WinProofMediator::OnDeactivated() {
    // The controller may be gone already, so the kept Ref is asked and not Instance().
    if (GameflowController* controller = mGameflowController.get()) {
        controller->OnGameplayRequest.Remove(this, &WinProofMediator::OnGameplayRequest);
    }
    Gameplay::OnMove.Remove(this, &WinProofMediator::OnMove);
    Gameplay::OnWin.Remove(this, &WinProofMediator::OnWin);
}

void WinProofMediator::OnGameplayRequest(GameplayModel& model) {
    // A new level, or the same one back at its start.
    mModel = &model;
    mMoves.clear();
}

void WinProofMediator::OnMove(Coords direction) {
    const GameplayModel* current = Gameplay::model().get();
    // A model that became current without a request starts a new list as well.
    if (current != mModel) {
        mModel = current;
        mMoves.clear();
    }
    mMoves.emplace_back(DirectionName(direction));
}

void WinProofMediator::OnWin(GameplayModel& model) {
    std::vector<std::string> moves;
    // The list is emptied even if the win is not reported below.
    moves.swap(mMoves);
    if (&model != mModel) {
        return;
    }
    if (auto* proofs = engine().GetSystem<WinProofs>()) {
        proofs->ReportWin(model.levelID(), std::move(moves));
    }
}

}  // namespace vorlix
