/*
 * Copies the handcrafted creators into a map at creation, then answers requests from it, passing a
 * level without a creator to the baked tier.
 */
#include "flow/CustomLevelGenerator.h"

namespace vorlix {

void CustomLevelGenerator::OnCreated() {
    mLevelCreators = HandcraftedLevels::LevelCreators();
}

void CustomLevelGenerator::GenerateLevel(std::int32_t levelID) {
    const auto creator = mLevelCreators.find(levelID);
    if (creator == mLevelCreators.end()) {
        BakeLevelGenerator::GenerateLevel(levelID);
        return;
    }
    StopSearch();
    RaiseGenerated(creator->second(levelID));
}

}  // namespace vorlix
