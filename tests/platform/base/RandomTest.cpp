/*
 * Checks the random generator's exact sequence, its reseeding, and the bounds and evenness of its
 * integer and float draws.
 */
#include "platform/base/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vorlix {
namespace {

// Generated levels and the baked seed table depend on this exact sequence: if this test
// fails, every level of the game changed.
TEST(RandomTest, SequenceIsPinned) {
    Random random(12345);
    std::array<std::uint32_t, 4> draws{};
    for (auto& d : draws) {
        d = random.Next();
    }
    EXPECT_EQ(draws,
              (std::array<std::uint32_t, 4>{1096865841u, 933661059u, 3314798965u, 1305642763u}));
    random.Seed(-7);
    EXPECT_EQ(random.Range(0, 1000), 859);
}

TEST(RandomTest, ReseedingRepeatsTheSequence) {
    Random a(99);
    const std::uint32_t first = a.Next();
    a.Next();
    a.Seed(99);
    EXPECT_EQ(a.Next(), first);
}

TEST(RandomTest, RangeStaysInBoundsAndIsUniform) {
    Random random(1);
    std::array<int, 7> counts{};
    const int draws = 70000;
    for (int i = 0; i < draws; ++i) {
        const int v = random.Range(3, 10);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 10);
        ++counts[static_cast<std::size_t>(v - 3)];
    }
    double chiSquare = 0;
    for (int c : counts) {
        // The 7 values share 70000 draws, so 10000 of each are expected; a count of 10100 adds 100
        // * 100 / 10000 = 1.
        chiSquare += (c - 10000.0) * (c - 10000.0) / 10000.0;
    }
    EXPECT_LT(chiSquare, 22.5);  // p = 0.001 for 6 degrees of freedom
}

TEST(RandomTest, RangeEdgeCases) {
    Random random(5);
    EXPECT_EQ(random.Range(4, 4), 4);
    // An empty or reversed range gives back its lower bound.
    EXPECT_EQ(random.Range(4, 2), 4);
    EXPECT_EQ(random.Range(-3, -2), -3);
    for (int i = 0; i < 100; ++i) {
        // The width of this range, 2^32 - 1, does not fit in a signed 32-bit int.
        const int v = random.Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
    }
}

TEST(RandomTest, UnitFloatReachesBothBounds) {
    EXPECT_EQ(Random::UnitFloat(0u), 0.0f);
    EXPECT_EQ(Random::UnitFloat(0xFFFFFFFFu), 1.0f);
    // The low bits are dropped: dividing 255 by the full range would give a tiny value above zero.
    EXPECT_EQ(Random::UnitFloat(0x000000FFu), 0.0f);
    Random random(3);
    for (int i = 0; i < 1000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

}  // namespace
}  // namespace vorlix
