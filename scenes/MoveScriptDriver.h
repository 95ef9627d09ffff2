#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

// Plays swipes on the installed levels, one per frame, for the headless game: the given list,
// or (for the demo) the solver's moves for a number of levels. A move after a win first taps
// on (LoadCurrent). Reports every installed level and move with the board on `out`, and asks
// the engine to quit when done.
class MoveScriptDriver : public Component {
public:
    MoveScriptDriver(std::vector<Coords> moves, std::ostream& out)
        : mMoves(std::move(moves)), mOut(&out) {}

    // Plays `levelsToSolve` levels with the solver's moves.
    MoveScriptDriver(std::int32_t levelsToSolve, std::ostream& out)
        : mLevelsToSolve(levelsToSolve), mOut(&out) {}

    // How long a won board stays at least before the driver taps on; it also waits, as a
    // player must, until the HUD's win animation is over and taps reach the game again.
    static constexpr double WIN_PAUSE_SECONDS = 0.5;

    // Called for each won level just before the tap that goes on (the demo takes a screenshot
    // there, of the frame drawn last).
    void setOnLevelWon(std::function<void(std::int32_t levelID)> handler) {
        mOnLevelWon = std::move(handler);
    }

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void OnWin(GameplayModel& model);
    void Report(const char* what, const GameplayModel& model);
    // Queues the moves that win the installed level (its own solution, or the solver's for a
    // handcrafted layout); false when there are none.
    bool Solve(const GameplayModel& model);

    std::vector<Coords> mMoves;
    std::size_t mNextMove = 0;
    std::int32_t mLevelsToSolve = 0;
    std::ostream* mOut;
    std::function<void(std::int32_t)> mOnLevelWon;
    Ref<ScreenContainer> mContainer;  // looked up until found
    const GameplayModel* mShown = nullptr;
    bool mWon = false;
    double mWonAt = 0.0;
    bool mTapped = false;
};

}  // namespace vorlix
