#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"

namespace vorlix {

// Finds a shortest winning sequence of swipes by breadth-first search over the real move rule:
// every transition is a GameplayModel::Move. Between moves the board is put back into a stored
// position through the cells' and blocks' own setters.
class LevelSolver {
public:
    LevelSolver() = delete;

    enum class Outcome { Solved, Unsolvable, TooLarge };

    struct Result {
        Outcome outcome = Outcome::Unsolvable;
        std::vector<Coords> solution;  // when Solved
        std::size_t states = 0;        // distinct positions visited
    };

    // The largest board the solver takes (one bit per cell in its position key).
    static constexpr std::int32_t MAX_AREA = 64;
    // Give up (TooLarge) past this many positions rather than exhaust memory.
    static constexpr std::size_t MAX_STATES = 4'000'000;

    // Searches from the level's start state and leaves the model reset. The model's events are
    // raised for every trial move, so solve a model that nobody else is listening to.
    static Result Solve(GameplayModel& model);
};

}  // namespace vorlix
