#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"

namespace vorlix {

// One generation: the level in its start state (its solution filled) and the statistics the
// quality gates judge.
struct GeneratedData {
    // Shared: a delivered model is held by the hub and by whoever asked for it.
    std::shared_ptr<GameplayModel> model;
    std::int32_t seed = 0;
    // The directions played, the same sequence as the model's solution.
    std::vector<Coords> moves;
    // Played directions in which exactly one block stepped.
    std::int32_t aloneMoveCount = 0;
    // Playable cells with fewer than three playable neighbours.
    std::int32_t corridorFieldsCount = 0;
    // Playable cells (everything but walls).
    std::int32_t emptyFieldsCount = 0;
    // Cells painted in the play-through, indexed by block id.
    std::vector<std::int32_t> fillCountByID;
};

}  // namespace vorlix
