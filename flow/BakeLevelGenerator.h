#pragma once

#include <cstdint>
#include <utility>

#include "flow/LevelGenerator.h"
#include "levels/BakeLevelData.h"

namespace vorlix {

// The supply with a table of seeds chosen ahead of time: a level in the table is generated
// once from its seed and delivered at once; every other level goes to the search.
class BakeLevelGenerator : public LevelGenerator {
public:
    void GenerateLevel(std::int32_t levelID) override;

    // Scene data; a scene without a table behaves as with an empty one.
    const BakeLevelData& data() const { return mData; }
    void setData(BakeLevelData data) { mData = std::move(data); }

private:
    BakeLevelData mData;
};

}  // namespace vorlix
