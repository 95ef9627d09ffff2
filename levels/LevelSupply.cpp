/*
 * Picks the source of a level and fills the result to match: a handcrafted level gets only a
 * model, while a baked or searched one also carries its generation data. A seed that fails the
 * block test falls through to the search, so both later sources end in the same assignment of the
 * model.
 */
#include "levels/LevelSupply.h"

#include "levels/HandcraftedLevels.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"
#include "levels/LevelSearch.h"
#include "platform/base/Log.h"

#include <string>

namespace vorlix {

DeliveredLevel LevelSupply::Deliver(std::int32_t levelID, const BakeLevelData& table) {
    DeliveredLevel level;
    if (HandcraftedLevels::Contains(levelID)) {
        level.source = LevelSource::Handcrafted;
        level.model = HandcraftedLevels::Create(levelID);
        return level;
    }
    const std::int32_t seed = table.GetSeed(levelID);
    if (seed >= 0) {
        level.source = LevelSource::Baked;
        level.data = LevelGeneration::InternalGenerateLevelFromSeed(levelID, seed);
        // The same check as the game's: a board without block 0 is searched instead.
        if (!LevelQuality::HasFirstBlock(*level.data)) {
            Log::Error("LevelSupply: seed " + std::to_string(seed) + " of level " +
                       std::to_string(levelID) + " places no block 0; searching instead");
            // Empty data is what sends control into the search below, which then overwrites the
            // source set above.
            level.data.reset();
        }
    }
    if (!level.data) {
        LevelSearch search(levelID);
        search.RunToEnd();
        level.source = LevelSource::Generated;
        level.tryIndex = search.tryIndex();
        level.data = search.data();
    }
    level.model = level.data->model;
    return level;
}

}  // namespace vorlix
