/*
 * Passes four events of the current model on to process-wide ones, through static handlers that
 * setModel moves from the old model to the new.
 */
#include "core/Gameplay.h"

namespace vorlix {

void Gameplay::setModel(std::shared_ptr<GameplayModel> value) {
    // Others may still hold the old model, so it is unhooked explicitly. Removing before adding
    // also leaves one subscription per event when the same model is set again.
    if (mModel) {
        mModel->OnWin.Remove(&Win);
        mModel->OnMovableMoved.Remove(&MovableMoved);
        mModel->OnMove.Remove(&Move);
        mModel->OnEmptyMove.Remove(&EmptyMove);
    }
    mModel = std::move(value);
    if (mModel) {
        mModel->OnWin.Add(&Win);
        mModel->OnMovableMoved.Add(&MovableMoved);
        mModel->OnMove.Add(&Move);
        mModel->OnEmptyMove.Add(&EmptyMove);
    }
}

void Gameplay::Win(GameplayModel& model) {
    OnWin.Raise(model);
}
void Gameplay::MovableMoved(const MoveData& data) {
    OnMovableMoved.Raise(data);
}
void Gameplay::Move(Coords direction) {
    OnMove.Raise(direction);
}
void Gameplay::EmptyMove() {
    OnEmptyMove.Raise();
}

}  // namespace vorlix
