/*
 * Checks how a level supply answers a request: at once from a seed table or a handcrafted table,
 * or later through a search that advances with the frames. LoadSupply puts one generator into an
 * otherwise empty scene and collects what it delivers in `delivered`. A test that looks at the
 * list before running a frame sees just the immediate answers; frames run afterwards let a search
 * finish or show that it was stopped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "flow/BakeLevelGenerator.h"
#include "flow/CustomLevelGenerator.h"
#include "levels/LevelGeneration.h"
#include "platform/base/Log.h"
#include "tests/flow/FlowFixture.h"

namespace vorlix {
namespace {

class LevelGeneratorTest : public testing::FlowFixture {
protected:
    static constexpr std::int32_t NO_BLOCK_ZERO_SEED = 1381144933;

    // The downcast is valid because the scene holds a single generator, the T just added. The
    // listener is attached before the reference is returned, so a delivery made inside the first
    // request is caught.
    template <typename T>
    T& LoadSupply() {
        Load([](Scene& scene) { scene.CreateObject("LevelGenerator").AddComponent<T>(); });
        auto& generator = static_cast<T&>(LevelGenerator::Instance());
        generator.OnGenerated.Add(
            [this](const std::shared_ptr<GameplayModel>& model) { delivered.push_back(model); });
        return generator;
    }

    // Holding the models keeps their boards readable after delivery and keeps the addresses of two
    // deliveries distinct.
    std::vector<std::shared_ptr<GameplayModel>> delivered;
};

TEST_F(LevelGeneratorTest, BakedSeedsAnswerInsideTheRequestAndTheRestIsSearched) {
    BakeLevelGenerator& generator = LoadSupply<BakeLevelGenerator>();
    BakeLevelData table;
    // The second argument is the level of the first seed, so a level's index is its number minus
    // 11: level 11 uses 4242, level 12 uses -3 and level 13 uses 917.
    table.SetSeeds({4242, -3, 917}, 11);
    generator.setData(table);

    generator.GenerateLevel(11);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->map().Dump(),
              LevelGeneration::InternalGenerateLevelFromSeed(11, 4242).model->map().Dump());
    EXPECT_FALSE(generator.searching());

    for (const std::int32_t searched : {12, 14, 10}) {  // a negative seed, past the end, before
        SCOPED_TRACE(searched);
        delivered.clear();
        // Each request replaces the search left by the one before, and no frame runs in between,
        // so nothing can be delivered here.
        generator.GenerateLevel(searched);
        EXPECT_TRUE(delivered.empty());
        EXPECT_TRUE(generator.searching());
    }
    generator.GenerateLevel(13);  // stops the search for 10
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->levelID(), 13);
    // Gives a search that was not stopped time to deliver; the count must stay at one.
    runner.Run(300);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(LevelGeneratorTest, ABakedSeedWithoutBlockZeroIsLoggedOnceAndSearched) {
    BakeLevelGenerator& generator = LoadSupply<BakeLevelGenerator>();
    BakeLevelData table;
    table.SetSeeds({NO_BLOCK_ZERO_SEED}, 20);  // places block 1 alone
    generator.setData(table);
    // Capturing starts before the request, since the error is logged inside it.
    LogCapture log;
    generator.GenerateLevel(20);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // The failed seed falls back to a search, whose result must have block 0 first and still carry
    // the requested number.
    ASSERT_TRUE(RunUntil([this] { return !delivered.empty(); }));
    const auto& movables = delivered[0]->map().movables();
    ASSERT_FALSE(movables.empty());
    EXPECT_EQ(movables[0]->id(), 0);
    EXPECT_EQ(delivered[0]->levelID(), 20);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(LevelGeneratorTest, HandcraftedLevelsComeFreshWithoutASolution) {
    CustomLevelGenerator& generator = LoadSupply<CustomLevelGenerator>();
    EXPECT_EQ(generator.levelCreators().size(), 11u);
    generator.GenerateLevel(50);
    generator.GenerateLevel(50);
    ASSERT_EQ(delivered.size(), 2u);
    // Two requests give separate objects with equal boards, so playing one cannot alter the other.
    EXPECT_NE(delivered[0], delivered[1]);
    EXPECT_EQ(delivered[0]->map().Dump(), delivered[1]->map().Dump());
    EXPECT_EQ(delivered[0]->solution(), nullptr);

    delivered.clear();
    // Level 49 has no entry although 50 does, so the request goes to the search.
    generator.GenerateLevel(49);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(generator.searching());
}

TEST_F(LevelGeneratorTest, GenerateLevelFromSeedDeliversBeforeItReturns) {
    // The base generator is used as the component itself: a request with a given seed needs no
    // table. No frame is run before the checks.
    LevelGenerator& generator = LoadSupply<LevelGenerator>();
    generator.GenerateLevelFromSeed(30, 3001);
    ASSERT_EQ(delivered.size(), 1u);
    const GeneratedData expected = LevelGeneration::InternalGenerateLevelFromSeed(30, 3001);
    EXPECT_EQ(delivered[0]->map().Dump(), expected.model->map().Dump());
    EXPECT_EQ(*delivered[0]->solution(), expected.moves);
}

}  // namespace
}  // namespace vorlix
