#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "platform/base/Event.h"
#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

// How far the player has followed the level's solution. The matching is strict and one-way:
// the first move that differs takes the player off the path until the next Reset.
class HintsModel : public SingletonBehaviour<HintsModel> {
public:
    // Raised with the new value every time isVisible is set, changed or not.
    Event<bool> OnVisible;

    // Takes over the level of `model`: back at the start of its path. The hints are hidden
    // when the level number changes; a restart of the same level keeps them as they were.
    void Reset(const std::shared_ptr<const GameplayModel>& model);
    // True when `move` is the next move of the solution (and then advances).
    bool CheckAndRegisterMove(Coords move);

    bool isVisible() const { return mIsVisible; }
    void setIsVisible(bool value);
    bool isAvailable() const { return mSolution != nullptr; }
    std::int32_t currentMove() const { return mCurrentMove; }
    bool isCorrect() const { return mIsCorrect; }
    std::int32_t currentLevelID() const { return mCurrentLevelID; }
    // The level's own list, kept alive with its model; none on handcrafted levels.
    const std::vector<Coords>* solutionMoves() const { return mSolution.get(); }

private:
    bool mIsVisible = false;
    std::int32_t mCurrentLevelID = -1;
    std::int32_t mCurrentMove = 0;
    bool mIsCorrect = true;
    std::shared_ptr<const std::vector<Coords>> mSolution;
};

}  // namespace vorlix
