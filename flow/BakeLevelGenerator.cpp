/*
 * Delivers a level from its stored seed within the call, or searches when the seed is negative.
 */
#include "flow/BakeLevelGenerator.h"

namespace vorlix {

void BakeLevelGenerator::GenerateLevel(std::int32_t levelID) {
    const std::int32_t seed = mData.GetSeed(levelID);
    if (seed < 0) {
        LevelGenerator::GenerateLevel(levelID);
        return;
    }
    // Otherwise an earlier search could still deliver its level after this one.
    StopSearch();
    GenerateLevelFromSeed(levelID, seed);
}

}  // namespace vorlix
