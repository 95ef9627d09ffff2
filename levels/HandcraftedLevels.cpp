/*
 * Holds fixed boards as data and turns them into playable models. A lookup by level number finds a
 * builder function, which passes its layout to one shared routine that places walls, then
 * teleports, then blocks, and gives the finished map to a new model. Nothing built is cached, so
 * play on one model leaves the next copy untouched. Coordinates are (x, y) with y growing upwards
 * from the bottom row, so the pictures read in the opposite vertical order to y.
 */
#include "levels/HandcraftedLevels.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/TeleportField.h"
#include "core/WallField.h"

namespace vorlix {

namespace {

struct Layout {
    Coords size;
    std::vector<Coords> walls;
    std::optional<std::pair<Coords, Coords>> teleports;
    std::vector<Coords> blocks;  // start cells, in id order
};

// Block ids come from list position, so reordering the start cells swaps which block is 0 and
// which is 1. The model takes ownership of the map and gets no solution.
std::shared_ptr<GameplayModel> Build(std::int32_t levelID, const Layout& layout) {
    auto map = std::make_unique<Map>(layout.size);
    for (const Coords wall : layout.walls) {
        map->SetField<WallField>(wall);
    }
    if (layout.teleports) {
        HandcraftedLevels::AddTeleports(*map, layout.teleports->first, layout.teleports->second);
    }
    std::int32_t id = 0;
    for (const Coords start : layout.blocks) {
        map->AddMovable(id++, start);
    }
    return std::make_shared<GameplayModel>(levelID, std::move(map), std::nullopt);
}

}  // namespace

const std::map<std::int32_t, HandcraftedLevels::CreateLevelDelegate>&
HandcraftedLevels::LevelCreators() {
    // Built once, on the first call, and shared by reference afterwards. A new layout must be
    // entered here as well, or Contains and Create will not find it.
    static const std::map<std::int32_t, CreateLevelDelegate> creators{
        {1, &CreateLevel1}, {2, &CreateLevel2},   {3, &CreateLevel3},   {4, &CreateLevel4},
        {5, &CreateLevel5}, {6, &CreateLevel6},   {7, &CreateLevel7},   {8, &CreateLevel8},
        {9, &CreateLevel9}, {10, &CreateLevel10}, {50, &CreateLevel50},
    };
    return creators;
}

bool HandcraftedLevels::Contains(std::int32_t levelID) {
    return LevelCreators().contains(levelID);
}

std::shared_ptr<GameplayModel> HandcraftedLevels::Create(std::int32_t levelID) {
    const auto& creators = LevelCreators();
    const auto found = creators.find(levelID);
    // The level number is passed on because the builders put it in the model; the function chosen
    // does not supply it.
    return found == creators.end() ? nullptr : found->second(levelID);
}

void HandcraftedLevels::AddTeleports(Map& map, Coords coords1, Coords coords2) {
    TeleportField& first = map.SetField<TeleportField>(coords1);
    TeleportField& second = map.SetField<TeleportField>(coords2);
    // Both fields must exist before linking, since each one stores the other's address. The links
    // go both ways, so either cell can lead to its twin.
    first.SetSecondTeleport(&second);
    second.SetSecondTeleport(&first);
}

// Pictures are top row first: W wall, T teleport, 0/1 block start, . empty.

// .
// 0
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel1(std::int32_t levelID) {
    return Build(levelID, {{1, 2}, {}, std::nullopt, {{0, 0}}});
}

// W.
// ..
// 0W
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel2(std::int32_t levelID) {
    // The top picture row is y = 2, so its W is wall (0, 2); the bottom row gives block (0, 0) and
    // wall (1, 0).
    return Build(levelID, {{2, 3}, {{1, 0}, {0, 2}}, std::nullopt, {{0, 0}}});
}

// ...
// .W.
// .0.
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel3(std::int32_t levelID) {
    return Build(levelID, {{3, 3}, {{1, 1}}, std::nullopt, {{1, 0}}});
}

// ...
// .W.
// ...
// ...
// .W0
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel4(std::int32_t levelID) {
    return Build(levelID, {{3, 5}, {{1, 0}, {1, 3}}, std::nullopt, {{2, 0}}});
}

// ...
// .W1
// 0..
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel5(std::int32_t levelID) {
    // Block 0 starts at (0, 0) and block 1 at (2, 1), matching the digits in the picture.
    return Build(levelID, {{3, 3}, {{1, 1}}, std::nullopt, {{0, 0}, {2, 1}}});
}

// W.1W
// ....
// ....
// W0.W
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel6(std::int32_t levelID) {
    return Build(levelID,
                 {{4, 4}, {{0, 0}, {3, 0}, {0, 3}, {3, 3}}, std::nullopt, {{1, 0}, {2, 3}}});
}

// .TW
// .WW
// WWT
// W0.
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel7(std::int32_t levelID) {
    // The walls split the six open cells into two groups of three: (1, 0), (2, 0), (2, 1) and (1,
    // 3), (0, 3), (0, 2). Only the teleport pair joins them, so moving either end can cut the
    // board in two.
    return Build(levelID, {{3, 4},
                           {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}},
                           std::pair{Coords(2, 1), Coords(1, 3)},
                           {{1, 0}}});
}

// WT..W
// ..W..
// ..0..
// ..W.T
// W...W
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel8(std::int32_t levelID) {
    return Build(levelID, {{5, 5},
                           {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 1}, {2, 3}},
                           std::pair{Coords(4, 1), Coords(1, 4)},
                           {{2, 2}}});
}

// W0W1W
// .....
// ..T..
// W...W
// WWTWW
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel9(std::int32_t levelID) {
    return Build(levelID, {{5, 5},
                           {{0, 0}, {0, 1}, {1, 0}, {3, 0}, {4, 0}, {4, 1}, {0, 4}, {2, 4}, {4, 4}},
                           std::pair{Coords(2, 0), Coords(2, 2)},
                           {{1, 4}, {3, 4}}});
}

// ...
// 0W.
// .T.
// ...
// .W1
// .T.
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel10(std::int32_t levelID) {
    // With six rows, picture row r counted from 0 at the top has y = 5 - r: block 0 in row 1 is at
    // (0, 4), block 1 in row 4 at (2, 1).
    return Build(
        levelID,
        {{3, 6}, {{1, 1}, {1, 4}}, std::pair{Coords(1, 0), Coords(1, 3)}, {{0, 4}, {2, 1}}});
}

// W....
// W..W.
// T..1.
// .....
// .0..T
// .W..W
// ....W
std::shared_ptr<GameplayModel> HandcraftedLevels::CreateLevel50(std::int32_t levelID) {
    return Build(levelID, {{5, 7},
                           {{0, 5}, {0, 6}, {4, 0}, {4, 1}, {1, 1}, {3, 5}},
                           std::pair{Coords(0, 4), Coords(4, 2)},
                           {{1, 2}, {3, 4}}});
}

}  // namespace vorlix
