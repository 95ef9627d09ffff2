#pragma once

#include "levels/GeneratedData.h"

namespace vorlix {

// The gates a generated level must pass before it is offered. `tolerance` widens every gate;
// the search raises it with each try so that it always ends.
class LevelQuality {
public:
    LevelQuality() = delete;

    static constexpr float MIN_PLAYABLE_AREA_RATE = 0.75f;
    static constexpr float MAX_PLAYABLE_AREA_RATE = 0.85f;
    static constexpr float MAX_CORRIDORS_RATE = 0.6f;
    static constexpr float MAX_ALONE_MOVES_RATE = 0.7f;
    static constexpr float MAX_FILL_RATE_VARIANCE = 0.35f;

    // True when all four gates pass. A try without block 0 is never good enough, and a ratio
    // over zero fails its gate.
    static bool Check(const GeneratedData& data, float tolerance);
    // Whether the board holds block 0, which every level needs (the views and the hints
    // count blocks from it). A board without any block has none.
    static bool HasFirstBlock(const GeneratedData& data);

private:
    static bool PlayableAreaCheck(const GeneratedData& data, float tolerance);
    static bool CorridorsCheck(const GeneratedData& data, float tolerance);
    static bool FillCheck(const GeneratedData& data, float tolerance);
    static bool AloneMovesCheck(const GeneratedData& data, float tolerance);
};

}  // namespace vorlix
