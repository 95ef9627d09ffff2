#include "scenes/MoveScriptDriver.h"

#include <string>

#include "core/Direction.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "levels/HandcraftedLevels.h"
#include "levels/LevelSolver.h"
#include "platform/engine/Engine.h"
#include "platform/ui/EventSystem.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

void MoveScriptDriver::OnActivated() {
    Gameplay::OnWin.Add(this, &MoveScriptDriver::OnWin);
}

void MoveScriptDriver::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &MoveScriptDriver::OnWin);
}

void MoveScriptDriver::OnWin(GameplayModel&) {
    mWon = true;
}

void MoveScriptDriver::Report(const char* what, const GameplayModel& model) {
    *mOut << "frame " << engine().frameCount() << ' ' << what << " level " << model.levelID()
          << '\n'
          << model.map().Dump();
}

bool MoveScriptDriver::Solve(const GameplayModel& model) {
    if (model.solution() != nullptr) {
        mMoves = *model.solution();
    } else {
        // The solver plays the moves it tries; on the installed model the hub would hear them
        // as the player's (and a win among them), so it solves a fresh copy of the layout.
        const std::shared_ptr<GameplayModel> copy = HandcraftedLevels::Create(model.levelID());
        const LevelSolver::Result result = copy ? LevelSolver::Solve(*copy) : LevelSolver::Result{};
        if (result.outcome != LevelSolver::Outcome::Solved) {
            *mOut << "level " << model.levelID() << " has no solution the solver can find\n";
            return false;
        }
        mMoves = result.solution;
    }
    mNextMove = 0;
    --mLevelsToSolve;
    return true;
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
        if (mLevelsToSolve > 0 && !Solve(*model)) {
            mLevelsToSolve = 0;
        }
    }
    // A player can do nothing while a new board folds in.
    if (!mContainer) {
        mContainer = engine().FindObjectOfType<ScreenContainer>();
    }
    if (mContainer && mContainer->isAnimating()) {
        return;
    }
    const bool movesLeft = mNextMove < mMoves.size();
    const bool goesOn = movesLeft || mLevelsToSolve > 0;
    // The last win is told like every other (the demo's picture of it) when someone listens.
    const bool lastWinToTell = mWon && !mTapped && mOnLevelWon;
    if (!goesOn && !lastWinToTell) {
        engine().RequestQuit();
        return;
    }
    if (mWon) {
        const auto* events = engine().GetSystem<EventSystem>();
        const bool tapsReach = events == nullptr || events->enabled();
        if (!mTapped && tapsReach && engine().time().gameTime() - mWonAt >= WIN_PAUSE_SECONDS) {
            mTapped = true;
            if (mOnLevelWon) {
                mOnLevelWon(model->levelID());
            }
            if (goesOn) {
                GameflowController::Instance().LoadCurrent();
            } else {
                engine().RequestQuit();
            }
        }
        return;  // waiting for the next level to be delivered
    }
    const Coords direction = mMoves[mNextMove++];
    const std::int32_t steps = model->Move(direction);
    *mOut << "frame " << engine().frameCount() << " move " << DirectionName(direction) << ' '
          << (steps > 0 ? "steps " + std::to_string(steps) : std::string("empty")) << '\n'
          << model->map().Dump();
    if (mWon) {
        mWonAt = engine().time().gameTime();
        *mOut << "won level " << model->levelID() << '\n';
    }
}

}  // namespace vorlix
