/*
 * Drives the step-by-step level search and compares it with a plain loop over the same generator
 * and quality check. Starting makes try 0; each step then judges the current try and either
 * finishes on it or replaces it with the next one. The delivered try must therefore be the first
 * that passes at its own tolerance, and stopping or restarting must discard the earlier progress.
 */
#include "levels/LevelSearch.h"

#include <gtest/gtest.h>

#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"

namespace vorlix {
namespace {

// The index of the first try of `levelID` that passes the gates at (k + 1) / 200, found
// without the stepper.
std::int32_t FirstPassingTry(std::int32_t levelID) {
    // There is no upper bound: the loop ends only when a try passes, helped by the tolerance
    // growing by 0.005 each round.
    for (std::int32_t k = 0;; ++k) {
        const GeneratedData data = LevelGeneration::InternalGenerateLevel(levelID, k);
        if (LevelQuality::Check(data, static_cast<float>(k + 1) / 200.0f)) {
            return k;
        }
    }
}

TEST(LevelSearchTest, DeliversTheFirstPassingTryOneTryPerStep) {
    for (const std::int32_t level : {11, 12, 57, 400, 6216}) {
        SCOPED_TRACE(level);
        const std::int32_t expected = FirstPassingTry(level);
        LevelSearch search;
        EXPECT_FALSE(search.running());
        search.Start(level);
        // Try 0 is made by Start itself.
        EXPECT_TRUE(search.running());
        EXPECT_EQ(search.tryCount(), 1);
        EXPECT_EQ(search.data().seed, level * 100);
        std::int32_t steps = 0;
        // Step returns true on the try that passes without making another. If try 2 is the first
        // to pass, two steps return false, the third returns true, and tryCount is 3.
        while (!search.Step()) {
            ++steps;
            // Each failing step makes exactly one more try, with the next seed.
            EXPECT_EQ(search.tryCount(), steps + 1);
            EXPECT_EQ(search.data().seed, LevelGeneration::GetSeed(level, steps));
        }
        EXPECT_TRUE(search.finished());
        EXPECT_FALSE(search.running());
        EXPECT_EQ(search.tryIndex(), expected);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(search.data().seed, LevelGeneration::GetSeed(level, expected));
        EXPECT_EQ(search.model()->levelID(), level);
        // Generating the same level and try again must give an identical board and solution, so a
        // level can be rebuilt from those two numbers.
        const GeneratedData again = LevelGeneration::InternalGenerateLevel(level, expected);
        EXPECT_EQ(search.model()->map().Dump(), again.model->map().Dump());
        EXPECT_EQ(*search.model()->solution(), again.moves);
        // Finished: further steps change nothing.
        EXPECT_TRUE(search.Step());
        EXPECT_EQ(search.tryCount(), expected + 1);
    }
}

TEST(LevelSearchTest, FirstTryThatPassesIsDeliveredOnTheFirstStep) {
    std::int32_t level = 11;
    // The level is looked up, not hard-coded, so the test survives changes to the generator or the
    // gates.
    while (FirstPassingTry(level) != 0) {
        ++level;
    }
    LevelSearch search(level);
    EXPECT_TRUE(search.Step());
    EXPECT_EQ(search.tryCount(), 1);
    EXPECT_EQ(search.data().seed, level * 100);
}

TEST(LevelSearchTest, StopAbandonsAndStartRestarts) {
    std::int32_t level = 11;
    // At least two failing tries guarantee that the single Step after each start returns false and
    // leaves the search unfinished.
    while (FirstPassingTry(level) < 2) {
        ++level;
    }
    LevelSearch search(level);
    EXPECT_FALSE(search.Step());
    search.Stop();
    EXPECT_FALSE(search.running());
    EXPECT_FALSE(search.finished());
    // A stopped search answers false, unlike a finished one, which keeps answering true. A caller
    // looping until Step returns true would never leave the loop after Stop.
    EXPECT_FALSE(search.Step());
    EXPECT_EQ(search.tryCount(), 0);

    search.Start(level);
    EXPECT_FALSE(search.Step());
    search.Start(level + 1);  // a new request drops the old one
    EXPECT_EQ(search.levelID(), level + 1);
    EXPECT_EQ(search.tryCount(), 1);
    EXPECT_EQ(search.RunToEnd().seed,
              LevelGeneration::GetSeed(level + 1, FirstPassingTry(level + 1)));
}

TEST(LevelSearchTest, ToleranceOfTheKthTryIsKPlusOneOverTwoHundred) {
    // The argument counts tries from 1, so the try with index 0 is judged at Tolerance(1) = 1 /
    // 200.
    EXPECT_FLOAT_EQ(LevelSearch::Tolerance(1), 0.005f);
    EXPECT_FLOAT_EQ(LevelSearch::Tolerance(200), 1.0f);
}

}  // namespace
}  // namespace vorlix
