/*
 * Feeds hand-built level statistics to the quality check and pins where each gate flips between
 * pass and fail. The tests start from one statistics set that passes and change the few numbers
 * behind a single gate, so a wrong verdict points at that gate. Tolerance is the second input:
 * raising it loosens the corridor, fill and alone-move limits, and the tests probe just below and
 * above the turning points.
 */
#include "levels/LevelQuality.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

// Statistics that pass every gate at the smallest tolerance, on a board of `rows`; each test
// spoils one of them.
GeneratedData GoodData(const std::vector<std::string>& rows = {"....", "....", "....", "....",
                                                               "....", "0..1"}) {
    GeneratedData data;
    data.model = ModelFromPicture(rows);
    data.emptyFieldsCount = 19;
    data.corridorFieldsCount = 5;
    // The two fills add up to the 19 playable cells, and a test that changes one side has to
    // change the other to keep the statistics consistent.
    data.fillCountByID = {10, 9};
    data.moves = std::vector<Coords>(10, Coords::up);
    data.aloneMoveCount = 3;
    return data;
}

// The tolerance a search applies to its first try: (0 + 1) / 200 = 0.005.
constexpr float T1 = 1.0f / 200.0f;

TEST(LevelQualityTest, PlayableAreaBoundsOnATwentyFourCellBoard) {
    struct Case {
        std::int32_t playable;
        bool passes;
    };
    for (const Case c :
         {Case{17, false}, Case{18, true}, Case{19, true}, Case{20, true}, Case{21, false}}) {
        GeneratedData data = GoodData();
        // The verdicts below hold only for this area: 18 / 24 = 0.75 and 20 / 24 = 0.833 pass,
        // while 17 / 24 = 0.708 and 21 / 24 = 0.875 fail.
        ASSERT_EQ(data.model->map().area(), 24);
        data.emptyFieldsCount = c.playable;
        // An even split keeps the fill gate out of the verdict; an odd count gives the spare cell
        // to block 1, so 17 becomes 8 and 9.
        data.fillCountByID = {c.playable / 2, c.playable - c.playable / 2};
        EXPECT_EQ(LevelQuality::Check(data, T1), c.passes) << c.playable;
    }
}

TEST(LevelQualityTest, CorridorLimitGrowsWithTolerance) {
    GeneratedData data = GoodData();
    data.emptyFieldsCount = 20;
    data.fillCountByID = {10, 10};
    data.corridorFieldsCount = 12;  // 0.6, within (1 + t) * 0.6
    EXPECT_TRUE(LevelQuality::Check(data, T1));
    data.corridorFieldsCount = 13;  // 0.65
    EXPECT_FALSE(LevelQuality::Check(data, T1));
    EXPECT_FALSE(LevelQuality::Check(data, 16.0f / 200.0f));  // limit 0.648
    EXPECT_TRUE(LevelQuality::Check(data, 17.0f / 200.0f));   // limit 0.651
}

TEST(LevelQualityTest, FillShareOfSeventyPercentPassesFromEightTwoHundredths) {
    GeneratedData data = GoodData();
    data.emptyFieldsCount = 20;
    data.fillCountByID = {14, 6};
    for (int k = 1; k <= 10; ++k) {
        // 14 of 20 cells is a share of 0.7. It fails at k = 7 (0.035) and passes at k = 8 (0.04).
        EXPECT_EQ(LevelQuality::Check(data, static_cast<float>(k) / 200.0f), k >= 8) << k;
    }
}

TEST(LevelQualityTest, OneBlockLevelPassesTheAloneGateOnlyFromThreeSevenths) {
    GeneratedData data = GoodData({"....", "....", "....", "....", "....", "0..."});
    data.fillCountByID = {19};  // one block: the fill gate always passes
    // All ten moves count as alone, a ratio of 1. A limit of (1 + t) * 0.7 reaches 1 at t = 3/7,
    // about 0.4286, which lies between 85 / 200 and 86 / 200.
    data.aloneMoveCount = static_cast<std::int32_t>(data.moves.size());
    EXPECT_FALSE(LevelQuality::Check(data, T1));
    EXPECT_FALSE(LevelQuality::Check(data, 85.0f / 200.0f));  // 0.425 < 3/7
    EXPECT_TRUE(LevelQuality::Check(data, 86.0f / 200.0f));
    data.aloneMoveCount = 7;  // 0.7 of 10
    EXPECT_TRUE(LevelQuality::Check(data, T1));
}

TEST(LevelQualityTest, ZeroDenominatorsAndAMissingFirstBlockFail) {
    const float lenient = 10.0f;  // every ratio-based limit is far away
    // The control: unspoiled data passes here, so each failure below comes from what was spoiled.
    EXPECT_TRUE(LevelQuality::Check(GoodData(), lenient));

    GeneratedData noMoves = GoodData();
    noMoves.moves.clear();
    noMoves.aloneMoveCount = 0;
    EXPECT_FALSE(LevelQuality::Check(noMoves, lenient));

    GeneratedData noPlayable = GoodData();
    noPlayable.emptyFieldsCount = 0;
    noPlayable.corridorFieldsCount = 0;
    EXPECT_FALSE(LevelQuality::Check(noPlayable, lenient));

    GeneratedData noBlocks = GoodData();
    noBlocks.fillCountByID.clear();
    EXPECT_FALSE(LevelQuality::Check(noBlocks, lenient));

    // Only block 1 was placed.
    GeneratedData noFirst = GoodData({"....", "....", "....", "....", "....", "...1"});
    // The fill counts still list two blocks, so it is the board without block 0 that causes the
    // rejection.
    EXPECT_FALSE(LevelQuality::Check(noFirst, lenient));

    GeneratedData noModel = GoodData();
    noModel.model.reset();
    EXPECT_FALSE(LevelQuality::Check(noModel, lenient));
}

}  // namespace
}  // namespace vorlix
