#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/ColorConfigManager.h"
#include "core/Direction.h"
#include "core/Field.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "core/Movable.h"
#include "core/TeleportField.h"
#include "flow/CustomLevelGenerator.h"
#include "levels/LevelSupply.h"
#include "scenes/GameScenes.h"
#include "scenes/GameplayScene.h"
#include "tests/flow/FlowFixture.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

// What players get for levels 1 to 10,000, pinned: the board, the blocks, the teleport links
// and the solution of each level as the game delivers it (handcrafted layouts, the shipped
// baked table, the search), and the colour set it is shown in. A change to the generator, the
// random generator, the baked table or the colour sets fails here with the new figures, to be
// pasted in only when the change is meant to reach players (their saved level would show a
// different board).
constexpr std::int32_t LEVELS_PER_BLOCK = 1000;
constexpr std::size_t BLOCKS = 10;

constexpr std::array<std::uint64_t, BLOCKS> EXPECTED = {
    0xED409D6193C4E98Full,
    0xC647FCC001673C31ull,
    0x9DC59C436D2AABCBull,
    0x2E23F5512E3528B9ull,
    0x3A17669AC97FF164ull,
    0x13AB513D21ED6B0Full,
    0x74DA90F99A7F165Bull,
    0x44D73B31164D239Dull,
    0x891C6DEA4386BC66ull,
    0x13C9868CA9FBE61Cull,
};

// FNV-1a, 64 bits: fixed by its definition, unlike std::hash.
class Fnv1a {
public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            mValue = (mValue ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        }
    }
    void Add(std::int64_t number) { Add(std::to_string(number) + ','); }
    void Add(Coords c) {
        Add(c.x);
        Add(c.y);
    }
    void Add(const Color& color) {
        // As bytes: the colour the screen shows, not the float's last bits.
        for (const float channel : {color.r, color.g, color.b, color.a}) {
            Add(static_cast<std::int64_t>(channel * 255.0f + 0.5f));
        }
    }
    std::uint64_t value() const { return mValue; }

private:
    std::uint64_t mValue = 0xCBF29CE484222325ull;
};

// The most of each the delivered levels have, against what the scene's pools are warmed for.
struct Largest {
    std::int64_t cells = 0, blocks = 0, teleports = 0, moves = 0;
};

void AddLevel(Fnv1a& hash, std::int32_t levelID, const BakeLevelData& table,
              const ColorConfigManager& colours, Largest& largest) {
    const DeliveredLevel level = LevelSupply::Deliver(levelID, table);
    const Map& map = level.model->map();
    largest.cells = std::max<std::int64_t>(largest.cells, map.area());
    largest.blocks = std::max<std::int64_t>(largest.blocks, std::ssize(map.movables()));
    std::int64_t teleports = 0;
    hash.Add(levelID);
    hash.Add(map.size());
    hash.Add(map.Dump());
    for (const Movable* movable : map.movables()) {
        hash.Add(movable->id());
        hash.Add(movable->position());
    }
    for (const Field* field : map.board()) {
        if (field->type() == FieldType::Teleport) {
            ++teleports;
            const TeleportField* twin = static_cast<const TeleportField*>(field)->secondTeleport();
            hash.Add(field->position());
            hash.Add(twin != nullptr ? twin->position() : Coords{-1, -1});
        }
    }
    largest.teleports = std::max(largest.teleports, teleports);
    if (const std::vector<Coords>* solution = level.model->solution()) {
        largest.moves = std::max<std::int64_t>(largest.moves, std::ssize(*solution));
        hash.Add(static_cast<std::int64_t>(solution->size()));
        for (const Coords direction : *solution) {
            hash.Add(DirectionName(direction));
        }
    } else {
        hash.Add("no solution");
    }
    const ColorConfig& set = colours.GetColorConfig(levelID);
    for (const Color& color : {set.backgroundColor, set.boardBackgroundColor, set.tile1Color,
                               set.tile2Color, set.uiColor, set.screenAnimationColor}) {
        hash.Add(color);
    }
}

TEST(DeliveredLevelsTest, WhatPlayersGetForTheFirstTenThousandLevelsIsUnchanged) {
    const BakeLevelData table = GameScenes::LoadBakedSeeds(testing::SourceAssets());
    ASSERT_FALSE(table.seeds().empty()) << "the shipped baked table did not load";
    ColorConfigManager colours;
    colours.setColorConfigs(GameplayScene::ColorSets());

    std::array<std::uint64_t, BLOCKS> actual{};
    Largest largest;
    for (std::size_t block = 0; block < BLOCKS; ++block) {
        Fnv1a hash;
        const auto first = static_cast<std::int32_t>(block) * LEVELS_PER_BLOCK + 1;
        for (std::int32_t levelID = first; levelID < first + LEVELS_PER_BLOCK; ++levelID) {
            AddLevel(hash, levelID, table, colours, largest);
        }
        actual[block] = hash.value();
    }
    // A larger level than these bounds would make views during its level change.
    EXPECT_LE(largest.cells, GameplayScene::LARGEST_BOARD_CELLS);
    EXPECT_LE(largest.blocks, GameplayScene::MOST_BLOCKS);
    EXPECT_LE(largest.teleports, GameplayScene::MOST_TELEPORTS);
    EXPECT_LE(largest.moves, GameplayScene::LARGEST_BOARD_CELLS);

    std::string changed;
    std::string tableText = "constexpr std::array<std::uint64_t, BLOCKS> EXPECTED = {\n";
    for (std::size_t block = 0; block < BLOCKS; ++block) {
        char text[64];
        std::snprintf(text, sizeof text, "    0x%016" PRIX64 "ull,\n", actual[block]);
        tableText += text;
        if (actual[block] != EXPECTED[block]) {
            const std::size_t first = block * LEVELS_PER_BLOCK + 1;
            changed += " " + std::to_string(first) + "-" +
                       std::to_string(first + LEVELS_PER_BLOCK - 1);
        }
    }
    tableText += "};\n";
    EXPECT_TRUE(changed.empty()) << "what players get changed for levels" << changed
                                 << ". If that is meant, the new hashes are:\n"
                                 << tableText;
}

// The hash above is taken from the level supply's own order; the scene's generator must
// deliver the very same boards and solutions, across each source and its edges.
class DeliveredLevelsGameTest : public testing::FlowFixture {};

TEST_F(DeliveredLevelsGameTest, TheScenesGeneratorDeliversWhatTheHashCovers) {
    const BakeLevelData table = GameScenes::LoadBakedSeeds(testing::SourceAssets());
    Load([&table](Scene& scene) {
        scene.CreateObject("LevelGenerator").AddComponent<CustomLevelGenerator>().setData(table);
    });
    auto& generator = LevelGenerator::Instance();
    std::shared_ptr<GameplayModel> delivered;
    generator.OnGenerated.Add(
        [&delivered](const std::shared_ptr<GameplayModel>& model) { delivered = model; });

    for (const std::int32_t levelID : {1, 10, 11, 500, 1000, 1001, 4321, 10000}) {
        SCOPED_TRACE(levelID);
        delivered.reset();
        generator.GenerateLevel(levelID);
        ASSERT_TRUE(delivered || RunUntil([&delivered] { return delivered != nullptr; }));
        const DeliveredLevel expected = LevelSupply::Deliver(levelID, table);
        EXPECT_EQ(delivered->map().Dump(), expected.model->map().Dump());
        const auto* solution = delivered->solution();
        const auto* expectedSolution = expected.model->solution();
        ASSERT_EQ(solution == nullptr, expectedSolution == nullptr);
        if (solution != nullptr) {
            EXPECT_EQ(*solution, *expectedSolution);
        }
    }
}

}  // namespace
}  // namespace vorlix
