#include "scenes/MoveScriptDriver.h"

#include <string>

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "core/Direction.h"
#include "platform/Engine.h"

namespace vorlix {

void MoveScriptDriver::OnActivated() { Gameplay::OnWin.Add(this, &MoveScriptDriver::OnWin); }

void MoveScriptDriver::OnDeactivated() { Gameplay::OnWin.Remove(this, &MoveScriptDriver::OnWin); }

void MoveScriptDriver::OnWin(GameplayModel&) { mWon = true; }

void MoveScriptDriver::Report(const char* what, const GameplayModel& model) {
    *mOut << "frame " << engine().frameCount() << ' ' << what << " level " << model.levelID()
          << '\n'
          << model.map().Dump();
}

void MoveScriptDriver::OnFrame() {
    const std::shared_ptr<GameplayModel>& model = Gameplay::model();
    if (!model) {
        return;  // the first level is still being searched for
    }
    if (model.get() != mShown) {
        mShown = model.get();
        mWon = false;
        mTapped = false;
        Report("installed", *model);
    }
    if (mNextMove >= mMoves.size()) {
        engine().RequestQuit();
        return;
    }
    if (mWon) {
        if (!mTapped) {
            mTapped = true;
            GameflowController::Instance().LoadCurrent();
        }
        return;  // waiting for the next level to be delivered
    }
    const Coords direction = mMoves[mNextMove++];
    const std::int32_t steps = model->Move(direction);
    *mOut << "frame " << engine().frameCount() << " move " << DirectionName(direction) << ' '
          << (steps > 0 ? "steps " + std::to_string(steps) : std::string("empty")) << '\n'
          << model->map().Dump();
    if (mWon) {
        *mOut << "won level " << model->levelID() << '\n';
    }
}

}  // namespace vorlix
