#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "tests/input/InputTestSupport.h"

namespace vorlix::testing {
namespace {

using Journal = std::vector<std::string>;

void ExpectVector(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

TEST(SwipeControllerMath, ProjectOnAxisAndCalculateDirection) {
    struct Projection {
        Vector2 swipe;
        Vector2 expected;
    };
    const Projection projections[] = {
        {{0.3f, -0.3f}, {0.0f, -0.3f}},  // equal magnitudes keep the vertical axis
        {{-0.4f, 0.1f}, {-0.4f, 0.0f}},
        {{0.1f, 0.9f}, {0.0f, 0.9f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Projection& p : projections) {
        EXPECT_EQ(SwipeController::ProjectOnAxis(p.swipe), p.expected)
            << p.swipe.x << ", " << p.swipe.y;
    }
    struct Direction {
        Vector2 swipe;
        Coords expected;
    };
    const Direction directions[] = {
        {{0.0f, 0.0f}, Coords::zero},   {{0.01f, 0.0f}, Coords::right},
        {{0.0f, -0.3f}, Coords::down},  {{-1.0f, 0.0f}, Coords::left},
        {{0.0f, 5.0f}, Coords::up},      // clamped to length 1 first
        {{0.5f, -0.5f}, Coords{1, -1}},  // callers reduce to one axis first
    };
    for (const Direction& d : directions) {
        EXPECT_EQ(SwipeController::CalculateDirection(d.swipe), d.expected)
            << d.swipe.x << ", " << d.swipe.y;
    }
}

using SwipeControllerTest = InputTest;

TEST_F(SwipeControllerTest, AHalfLengthDragPreviewsHalfAndItsReleaseSwipesUp) {
    BeginAt(CENTRE);
    EXPECT_TRUE(swipes->isDuringSwipe());
    MoveTo(CENTRE + Vector2{0.0f, 10.0f});  // 0.1 inch
    EXPECT_EQ(swipes->normalizedSwipe(), (Vector2{0.0f, 0.5f}));
    EXPECT_EQ(swipes->startPosition(), CENTRE);
    ReleaseAt(CENTRE + Vector2{0.0f, 10.0f});
    EXPECT_EQ(journal, (Journal{"start", "move (0, 0)", "move (0, 0.5)", "model move (0, 1)",
                                "success (0, 0.5) (0, 1)"}));
    EXPECT_FALSE(swipes->isDuringSwipe());
    EXPECT_EQ(swipes->normalizedSwipe(), (Vector2{}));
    EXPECT_EQ(swipes->startPosition(), (Vector2{}));
    EXPECT_EQ(swipes->currentPosition(), (Vector2{}));
}

TEST_F(SwipeControllerTest, ADragThatChangesDirectionFollowsTheFingerAndIsClamped) {
    BeginAt(CENTRE);
    MoveTo(CENTRE + Vector2{15.0f, 0.0f});
    ExpectVector(swipes->normalizedSwipe(), {0.75f, 0.0f});
    MoveTo(CENTRE + Vector2{100.0f, 0.0f});  // 1 inch: clamped to a full swipe
    ExpectVector(swipes->normalizedSwipe(), {1.0f, 0.0f});
    // The finger turns down and left of where it started: mostly downward now.
    MoveTo(CENTRE + Vector2{5.0f, -20.0f});
    const float length = std::hypot(5.0f, 20.0f);
    ExpectVector(swipes->normalizedSwipe(), {5.0f / length, -20.0f / length});
    ReleaseAt(CENTRE + Vector2{5.0f, -20.0f});
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "model move (0, -1)");
    EXPECT_EQ(journal.back(), "success (0, -0.97) (0, -1)");
}

TEST_F(SwipeControllerTest, ReleasesAreJudgedByTheirNormalisedLength) {
    struct Case {
        Vector2 offset;  // pixels from the drag's start at 100 dpi
        const char* outcome;
    };
    const Case cases[] = {
        {{-100.0f, 0.0f}, "success (-1, 0) (-1, 0)"},
        {{7.0f, 7.0f}, "success (0, 0.35) (0, 1)"},  // the diagonal goes vertical
        {{0.0f, -10.0f}, "success (0, -0.5) (0, -1)"},
        {{2.0f, -2.0f}, "fail"},  // 0.14 of a swipe: too short
        {{0.0f, 0.0f}, "fail"},   // back where it began
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.offset));
        journal.clear();
        Drag(CENTRE, {CENTRE + Vector2{10.0f, 10.0f}, CENTRE + c.offset});
        EXPECT_EQ(journal.back(), c.outcome);
        EXPECT_FALSE(swipes->isDuringSwipe());
        EXPECT_EQ(swipes->normalizedSwipe(), (Vector2{}));
    }
}

TEST_F(SwipeControllerTest, AReleaseTooShortFailsWithoutAMoveAndResets) {
    BeginAt(CENTRE);
    MoveTo(CENTRE + Vector2{2.0f, 0.0f});
    ReleaseAt(CENTRE + Vector2{2.0f, 0.0f});
    EXPECT_EQ(journal, (Journal{"start", "move (0, 0)", "move (0.1, 0)", "fail"}));
    EXPECT_FALSE(swipes->isDuringSwipe());
    EXPECT_EQ(swipes->startPosition(), (Vector2{}));
    EXPECT_EQ(model->map().movables()[0]->position(), (Coords{1, 1}));
}

TEST_F(SwipeControllerTest, AReleaseExactlyAtTheThresholdSucceeds) {
    // Values that floats hold exactly: the threshold is 8 pixels.
    device->setDpi(128.0f);
    swipes->setRange(0.25f);
    swipes->setMinRangeToSwipe(0.25f);
    Drag(CENTRE, {CENTRE + Vector2{8.0f, 0.0f}});
    EXPECT_EQ(journal.back(), "success (0.25, 0) (1, 0)");
    Drag(CENTRE, {CENTRE + Vector2{7.75f, 0.0f}});
    EXPECT_EQ(journal.back(), "fail");
}

TEST_F(SwipeControllerTest, SwitchedOffItIgnoresDragsAndKeepsItsState) {
    clicks->setEnabled(false);  // drags that the recogniser ignores would count as taps
    swipes->setEnabled(false);
    Drag(CENTRE, {CENTRE + Vector2{0.0f, 30.0f}});
    EXPECT_TRUE(journal.empty());

    // Begun while on, ended while off: still swiping until a later drag ends.
    swipes->setEnabled(true);
    BeginAt(CENTRE);
    MoveTo(CENTRE + Vector2{0.0f, 10.0f});
    swipes->setEnabled(false);
    ReleaseAt(CENTRE + Vector2{0.0f, 10.0f});
    EXPECT_TRUE(swipes->isDuringSwipe());
    EXPECT_EQ(journal, (Journal{"start", "move (0, 0)", "move (0, 0.5)"}));
    journal.clear();

    // Pressed while on, begun while off, released while on: not measured from the old start.
    swipes->setEnabled(true);
    mEvents->input().Press(Window({400.0f, 300.0f}));
    Frames(1);
    swipes->setEnabled(false);
    MoveTo({400.0f, 320.0f});
    swipes->setEnabled(true);
    ReleaseAt({400.0f, 340.0f});
    EXPECT_TRUE(journal.empty());

    // A whole drag while on measures from its own start and ends the old swipe.
    Drag(CENTRE, {CENTRE + Vector2{-10.0f, 0.0f}});
    EXPECT_EQ(journal.back(), "success (-0.5, 0) (-1, 0)");
    EXPECT_FALSE(swipes->isDuringSwipe());
}

TEST_F(SwipeControllerTest, InputSwitchedOffUnderTheFingerCancelsTheDragAndTapsClickAgain) {
    BeginAt(CENTRE);
    MoveTo(CENTRE + Vector2{0.0f, 10.0f});
    mEvents->setEnabled(false);  // a fold starting under the finger
    EXPECT_FALSE(swipes->isDuringSwipe());
    EXPECT_EQ(journal, (Journal{"start", "move (0, 0)", "move (0, 0.5)", "fail"}));
    mEvents->setEnabled(true);
    ReleaseAt(CENTRE + Vector2{0.0f, 10.0f});  // the finger lifts after the fold: nothing
    journal.clear();

    Tap(CENTRE);
    EXPECT_EQ(journal, (Journal{"click"}));
    PressKey(Key::Up);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "model move (0, 1)"), journal.end());
}

TEST_F(SwipeControllerTest, ADisplayWithoutDensityIsMeasuredAtTheFallbackDensity) {
    LogCapture log;
    device->setDpi(0.0f);
    const float pixels = Device::FALLBACK_DPI * 0.1f;  // 0.1 inch
    Drag(CENTRE, {CENTRE + Vector2{0.0f, pixels}});
    EXPECT_EQ(journal.back(), "success (0, 0.5) (0, 1)");
    device->setDpi(std::numeric_limits<float>::quiet_NaN());
    Drag(CENTRE, {CENTRE + Vector2{pixels, 0.0f}});
    EXPECT_EQ(journal.back(), "success (0.5, 0) (1, 0)");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);  // said once, not on every move
}

TEST_F(SwipeControllerTest, SettingsThatCannotMeasureAreRefused) {
    LogCapture log;
    for (float bad : {0.0f, -0.2f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        swipes->setRange(bad);
    }
    EXPECT_EQ(swipes->range(), SwipeController::DEFAULT_RANGE);
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
    // A threshold of 0 still never turns a release at the start into a directionless swipe.
    swipes->setMinRangeToSwipe(-1.0f);
    EXPECT_EQ(swipes->minRangeToSwipe(), 0.0f);
    Drag(CENTRE, {CENTRE + Vector2{5.0f, 0.0f}, CENTRE});
    EXPECT_EQ(journal.back(), "fail");
}

}  // namespace
}  // namespace vorlix::testing
