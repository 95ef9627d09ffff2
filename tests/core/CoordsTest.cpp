/*
 * Pins down grid coordinates and the small math helpers used with them. Rotation is checked as
 * steps around the four directions, and arithmetic, equality and hashing on plain values. The
 * chance tests use the shared random generator, so each seeds it first and compares it with a
 * private generator of the same seed to count the draws.
 */
#include "core/Coords.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "core/Math.h"
#include "platform/base/Random.h"

namespace vorlix {
namespace {

TEST(CoordsTest, RotateTreatsNonDirectionsAsUp) {
    struct Case {
        Coords from;
        int count;
        Coords expected;
    };
    // Directions are numbered up 0, right 1, down 2, left 3, and a turn adds the count modulo 4.
    // Right by -9 is 1 - 9 = -8, which wraps to 0, up. C++ gives a negative remainder for a
    // negative count, so the negative rows matter.
    const Case cases[] = {
        {{2, 2}, 1, Coords::right},     {{0, 0}, 0, Coords::up},
        {Coords::left, 1, Coords::up},  {Coords::up, -1, Coords::left},
        {Coords::down, 6, Coords::up},  {Coords::up, -4, Coords::up},
        {Coords::right, 3, Coords::up},  {Coords::up, -5, Coords::left},
        {Coords::right, -9, Coords::up},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Coords::Rotate(c.from, c.count), c.expected)
            << c.from.ToString() << " by " << c.count;
    }
}

TEST(CoordsTest, ArithmeticAreaAndText) {
    EXPECT_EQ(Coords(1, 2) + Coords(3, -5), Coords(4, -3));
    EXPECT_EQ(Coords(1, 2) - Coords(3, -5), Coords(-2, 7));
    EXPECT_EQ(Coords::Area({4, 6}), 24);
    EXPECT_EQ(Coords::Area({0, 6}), 0);
    EXPECT_EQ(Coords(3, 4) * 0.5f, Vector2(1.5f, 2.0f));
    EXPECT_EQ(0.5f * Coords(3, 4), Vector2(1.5f, 2.0f));
    EXPECT_EQ(Coords(1, -1).ToString(), "(1, -1)");
    EXPECT_EQ(Coords::all,
              (std::array<Coords, 4>{Coords::up, Coords::right, Coords::down, Coords::left}));
    EXPECT_TRUE(Coords(2, 3).Equals(Coords(2, 3)));
    EXPECT_NE(Coords(2, 3), Coords(3, 2));
    std::unordered_set<Coords> set{{1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(MathTest, CertainChanceTestsDrawNothing) {
    Random::Shared().Seed(42);
    // If any of the four tests below drew a number, the shared generator would be ahead of this
    // one.
    const std::uint32_t expectedNext = Random(42).Next();
    EXPECT_FALSE(Math::Random(0.0f));
    EXPECT_FALSE(Math::Random(-1.0f));
    EXPECT_TRUE(Math::Random(1.0f));
    EXPECT_TRUE(Math::Random(2.0f));
    EXPECT_EQ(Random::Shared().Next(), expectedNext);
}

TEST(MathTest, UncertainChanceTestDrawsOnce) {
    Random::Shared().Seed(7);
    Random reference(7);
    // The comparison is strict, so a draw equal to the chance counts as a failure.
    const bool expected = 0.5f > reference.Value();
    EXPECT_EQ(Math::Random(0.5f), expected);
    EXPECT_EQ(Random::Shared().Next(), reference.Next());
    EXPECT_EQ(Math::Abs(-5), 5);
    EXPECT_FLOAT_EQ(Math::Sqr(1.5f), 2.25f);
}

}  // namespace
}  // namespace vorlix
