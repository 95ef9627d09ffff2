#include "levels/LevelSupply.h"

#include "levels/HandcraftedLevels.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelSearch.h"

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
    } else {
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
