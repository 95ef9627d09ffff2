/*
 * Checks the table of baked seeds by itself, then the supply that draws on it. Lookup and JSON
 * cases build their tables in memory, and the file cases write into a temporary directory of their
 * own. The supply cases compare a delivered level with one generated directly from the seed or
 * found by a fresh search. The last test walks the shipped table entry by entry and needs
 * VORLIX_SOURCE_DIR in the environment.
 */
#include "levels/BakeLevelData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "levels/HandcraftedLevels.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"
#include "levels/LevelSearch.h"
#include "levels/LevelSupply.h"
#include "platform/base/Log.h"

namespace vorlix {
namespace {

// The offset is the level the first seed belongs to: seeds {7, 8} with offset 20 answer for levels
// 20 and 21.
BakeLevelData Table(std::vector<std::int32_t> seeds, std::int32_t offset) {
    BakeLevelData table;
    table.SetSeeds(std::move(seeds), offset);
    return table;
}

TEST(BakeLevelDataTest, GetSeedLooksUpLevelMinusOffset) {
    const BakeLevelData table = Table({1234, 5678, 9012}, 11);
    struct Case {
        std::int32_t level;
        std::int32_t seed;
    };
    // The index is level - 11, so 13 gives 2, the last entry, while 14 gives 3 and 10 gives -1,
    // both outside. A miss answers -1 instead of failing.
    for (const Case c : {Case{11, 1234}, Case{12, 5678}, Case{13, 9012}, Case{14, -1}, Case{10, -1},
                         Case{0, -1}, Case{INT32_MAX, -1}, Case{INT32_MIN, -1}}) {
        EXPECT_EQ(table.GetSeed(c.level), c.seed) << c.level;
    }
    EXPECT_EQ(BakeLevelData().GetSeed(1), -1);
    // Far-apart offsets must not wrap into the table.
    const BakeLevelData low = Table({7}, INT32_MIN);
    // The differences here are 0, 4294967295 and -4294967295. The last two do not fit in 32 bits,
    // and only 0 may reach the single seed.
    EXPECT_EQ(low.GetSeed(INT32_MIN), 7);
    EXPECT_EQ(low.GetSeed(INT32_MAX), -1);
    EXPECT_EQ(Table({7}, INT32_MAX).GetSeed(INT32_MIN), -1);
}

TEST(BakeLevelDataTest, ParsesAndWritesTheJsonForm) {
    std::string error;
    const auto table =
        BakeLevelData::Parse(R"({"offset": 11, "seeds": [1102, -1, 2147483647]})", error);
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_EQ(table->offset(), 11);
    EXPECT_EQ(table->seeds(), (std::vector<std::int32_t>{1102, -1, 2147483647}));
    // The text is compared character by character, so the key order and the spaces after colons
    // and commas are part of the format.
    EXPECT_EQ(table->ToJson(), R"({"offset": 11, "seeds": [1102, -1, 2147483647]})");
    EXPECT_EQ(BakeLevelData().ToJson(), R"({"offset": 0, "seeds": []})");
    const auto again = BakeLevelData::Parse(table->ToJson(), error);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->seeds(), table->seeds());
}

TEST(BakeLevelDataTest, RejectsMalformedTables) {
    // Numbers past 32 bits are refused, not cut: 2147483648 is INT32_MAX + 1, and 4294967296 would
    // turn into offset 0. A whole value written as 1.0 is refused too, and both keys are required.
    for (const char* text :
         {"", "{", "[]", "42", R"({"seeds": [1]})", R"({"offset": "11", "seeds": [1]})",
          R"({"offset": 1.5, "seeds": [1]})", R"({"offset": 11})", R"({"offset": 11, "seeds": 5})",
          R"({"offset": 11, "seeds": [1, "x"]})", R"({"offset": 11, "seeds": [2147483648]})",
          R"({"offset": 11, "seeds": [1.0]})", R"({"offset": 4294967296, "seeds": []})"}) {
        std::string error;
        EXPECT_FALSE(BakeLevelData::Parse(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
        // The message has to stay on one line even when the input is broken.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Gives each test an empty directory for real files, since Load works on paths and not on text.
class BakeLevelDataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the path, so tests of this fixture that run in parallel
        // processes do not delete each other's files.
        mDir = std::filesystem::temp_directory_path() /
               ("vorlix_bake_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Write(const std::string& name, const std::string& text) {
        const auto path = mDir / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path reaches Load.
        std::ofstream(path) << text;
        return path.string();
    }

    std::filesystem::path mDir;
};

TEST_F(BakeLevelDataFileTest, LoadReportsWhatIsWrong) {
    const BakeLevelDataLoad good =
        BakeLevelData::Load(Write("good.json", R"({"offset": 3, "seeds": [9]})"));
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.data->GetSeed(3), 9);
    EXPECT_TRUE(good.error.empty());

    // The path is part of the message, since the status alone would not tell which file is absent.
    const BakeLevelDataLoad missing = BakeLevelData::Load((mDir / "absent.json").string());
    EXPECT_EQ(missing.status, BakeLoadStatus::Missing);
    EXPECT_FALSE(missing.data.has_value());
    EXPECT_NE(missing.error.find("absent.json"), std::string::npos);

    // A directory exists but holds no text, so it counts as Unreadable and not as Missing.
    const BakeLevelDataLoad directory = BakeLevelData::Load(mDir.string());
    EXPECT_EQ(directory.status, BakeLoadStatus::Unreadable);
    EXPECT_FALSE(directory.error.empty());

    const std::string pipe = (mDir / "pipe.json").string();
    // Nobody writes to this pipe, and a plain open for reading waits for a writer. Load therefore
    // has to look at the file type first, or this test hangs instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const BakeLevelDataLoad fifo = BakeLevelData::Load(pipe);  // would block in open
    EXPECT_EQ(fifo.status, BakeLoadStatus::Unreadable);
    EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos);

    // The closing brace is left out, so the file can be read but not parsed.
    const BakeLevelDataLoad malformed = BakeLevelData::Load(Write("bad.json", R"({"offset": 3)"));
    EXPECT_EQ(malformed.status, BakeLoadStatus::Malformed);
    EXPECT_FALSE(malformed.data.has_value());
    EXPECT_NE(malformed.error.find("bad.json"), std::string::npos);
}

TEST(LevelSupplyTest, HandcraftedThenBakedThenSearched) {
    // The seeds belong to levels 10, 11 and 12 in this order, one for each path through Deliver.
    const BakeLevelData table = Table({1102, -5, 4711}, 10);
    // 10 is handcrafted even with a seed in the table.
    const DeliveredLevel ten = LevelSupply::Deliver(10, table);
    EXPECT_EQ(ten.source, LevelSource::Handcrafted);
    // Handcrafted levels carry neither generation data nor a stored solution, so callers must
    // check both before use.
    EXPECT_FALSE(ten.data.has_value());
    EXPECT_EQ(ten.model->solution(), nullptr);

    const DeliveredLevel baked = LevelSupply::Deliver(12, table);
    EXPECT_EQ(baked.source, LevelSource::Baked);
    EXPECT_EQ(baked.data->seed, 4711);
    // Generating directly from the same seed gives the reference: a baked level is nothing but its
    // seed run through the generator.
    const GeneratedData direct = LevelGeneration::InternalGenerateLevelFromSeed(12, 4711);
    EXPECT_EQ(baked.model->map().Dump(), direct.model->map().Dump());
    EXPECT_EQ(*baked.model->solution(), direct.moves);
    EXPECT_EQ(baked.model->levelID(), 12);

    // A negative stored seed and a level past the table both go to the search.
    for (const std::int32_t level : {11, 13}) {
        // Level 11 finds -5 and level 13 has index 3 in a table of three. A second search for the
        // same level must end at the same try, because the search is repeatable.
        const DeliveredLevel searched = LevelSupply::Deliver(level, table);
        EXPECT_EQ(searched.source, LevelSource::Generated);
        LevelSearch search(level);
        search.RunToEnd();
        EXPECT_EQ(searched.data->seed, search.data().seed);
        EXPECT_EQ(searched.tryIndex, search.tryIndex());
    }
    EXPECT_EQ(LevelSupply::Deliver(14, BakeLevelData()).source, LevelSource::Generated);
}

TEST(LevelSupplyTest, ABakedSeedWithoutBlockZeroIsSearchedInstead) {
    // This seed places block 1 alone on a 4 x 6 board.
    constexpr std::int32_t NO_BLOCK_ZERO_SEED = 1381144933;
    // Checks the premise first. If the generator changes its draws, this seed may well place block
    // 0, and another one has to be picked for the test to mean anything.
    ASSERT_FALSE(LevelQuality::HasFirstBlock(
        LevelGeneration::InternalGenerateLevelFromSeed(20, NO_BLOCK_ZERO_SEED)));
    LogCapture log;
    const DeliveredLevel level = LevelSupply::Deliver(20, Table({NO_BLOCK_ZERO_SEED}, 20));
    EXPECT_EQ(level.source, LevelSource::Generated);
    ASSERT_TRUE(level.data.has_value());
    EXPECT_TRUE(LevelQuality::HasFirstBlock(*level.data));
    // The replacement is reported exactly once as an error. The capture has to exist before
    // Deliver runs to see it.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// The shipped table pins each level to the very level the search would find.
TEST(LevelSupplyTest, CommittedTableMatchesTheSearch) {
    const char* root = std::getenv("VORLIX_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "VORLIX_SOURCE_DIR is set by the test registration";
    const BakeLevelDataLoad loaded =
        BakeLevelData::Load(std::string(root) + "/assets/baked_seeds.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const BakeLevelData& table = *loaded.data;
    ASSERT_FALSE(table.seeds().empty());
    // One search object serves the whole table, and Start sets it to the next level.
    LevelSearch search;
    for (std::size_t i = 0; i < table.seeds().size(); ++i) {
        const auto level = static_cast<std::int32_t>(table.offset() + static_cast<std::int32_t>(i));
        search.Start(level);
        // Any change to generation, quality rules or search that moves a level to another seed
        // fails here until the table is baked again. The assertion ends the test at the first such
        // level.
        ASSERT_EQ(table.GetSeed(level), search.RunToEnd().seed) << "level " << level;
        // Handcrafted levels may have an entry in the table, but Deliver never uses it, so for
        // them only the seed is compared.
        if (!HandcraftedLevels::Contains(level)) {
            const DeliveredLevel baked = LevelSupply::Deliver(level, table);
            ASSERT_EQ(baked.source, LevelSource::Baked);
            ASSERT_EQ(baked.model->map().Dump(), search.model()->map().Dump()) << level;
            ASSERT_EQ(*baked.model->solution(), *search.model()->solution()) << level;
        }
    }
}

}  // namespace
}  // namespace vorlix
