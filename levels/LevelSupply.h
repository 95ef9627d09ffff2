#pragma once

#include <cstdint>

#include "levels/BakeLevelData.h"
#include "levels/DeliveredLevel.h"

namespace vorlix {

// The order in which the game looks for a level: the handcrafted layouts, then a baked seed,
// then the search. The game spreads the search over frames; this runs it at once.
class LevelSupply {
public:
    LevelSupply() = delete;

    static DeliveredLevel Deliver(std::int32_t levelID, const BakeLevelData& table);
};

}  // namespace vorlix
