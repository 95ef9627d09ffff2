#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "platform/Component.h"

namespace vorlix {

// Plays a list of swipes on the installed levels, one per frame, for the headless game: a move
// after a win first taps on (LoadCurrent). Reports what happened on `out` and asks the engine
// to quit when the list is done.
class MoveScriptDriver : public Component {
public:
    MoveScriptDriver(std::vector<Coords> moves, std::ostream& out)
        : mMoves(std::move(moves)), mOut(&out) {}

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    void OnWin(GameplayModel& model);
    void Report(const char* what, const GameplayModel& model);

    std::vector<Coords> mMoves;
    std::size_t mNextMove = 0;
    std::ostream* mOut;
    const GameplayModel* mShown = nullptr;
    bool mWon = false;
    bool mTapped = false;
};

}  // namespace vorlix
