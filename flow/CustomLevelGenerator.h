#pragma once

#include <cstdint>
#include <map>

#include "flow/BakeLevelGenerator.h"
#include "levels/HandcraftedLevels.h"

namespace vorlix {

// The full supply: the handcrafted layouts first, then the baked table, then the search.
class CustomLevelGenerator : public BakeLevelGenerator {
public:
    using CreateLevelDelegate = HandcraftedLevels::CreateLevelDelegate;

    void GenerateLevel(std::int32_t levelID) override;

    const std::map<std::int32_t, CreateLevelDelegate>& levelCreators() const {
        return mLevelCreators;
    }

protected:
    void OnCreated() override;

private:
    std::map<std::int32_t, CreateLevelDelegate> mLevelCreators;
};

}  // namespace vorlix
