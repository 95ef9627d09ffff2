#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "core/Map.h"

namespace vorlix {

// The fixed layouts of levels 1 to 10 (which teach walls, a second block and teleports one at
// a time) and 50. They carry no solution: the hints are unavailable on them.
class HandcraftedLevels {
public:
    HandcraftedLevels() = delete;

    // Takes the level number, returns a fresh model of the layout.
    using CreateLevelDelegate = std::shared_ptr<GameplayModel> (*)(std::int32_t levelID);

    // Level number -> builder, for 1 to 10 and 50.
    static const std::map<std::int32_t, CreateLevelDelegate>& LevelCreators();
    static bool Contains(std::int32_t levelID);
    // A fresh copy of the layout of `levelID`, or nullptr when it has none.
    static std::shared_ptr<GameplayModel> Create(std::int32_t levelID);

    static std::shared_ptr<GameplayModel> CreateLevel1(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel2(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel3(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel4(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel5(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel6(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel7(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel8(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel9(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel10(std::int32_t levelID);
    static std::shared_ptr<GameplayModel> CreateLevel50(std::int32_t levelID);

    // Two linked teleports, stored at coords1 and then coords2.
    static void AddTeleports(Map& map, Coords coords1, Coords coords2);
};

}  // namespace vorlix
