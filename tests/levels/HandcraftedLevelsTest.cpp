/*
 * Compares the hand-built levels with text pictures of them and proves that they can be won.
 * Layouts() keeps one picture per level, and ModelFromPicture turns it into a model whose board
 * and blocks must equal those from HandcraftedLevels::Create. The pictures are a second copy of
 * the levels, so a changed level needs a changed picture. Other tests play known moves, replay the
 * solver's answer and check how teleports are paired.
 */
#include "levels/HandcraftedLevels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TeleportField.h"
#include "levels/LevelSolver.h"
#include "tests/core/BoardPicture.h"

namespace vorlix {
namespace {

using testing::ModelFromPicture;

// In a picture W is a wall, T a teleport, a digit the id of a block and a dot a free cell. y
// counts up from the bottom row, so in level 7 block 0 starts at (1, 0).
struct Layout {
    std::int32_t level;
    std::vector<std::string> picture;  // top row first
};

const std::vector<Layout>& Layouts() {
    // Level 50 has to stay last, because the test for fresh copies takes its picture with back().
    static const std::vector<Layout> layouts{
        {1, {".", "0"}},
        {2, {"W.", "..", "0W"}},
        {3, {"...", ".W.", ".0."}},
        {4, {"...", ".W.", "...", "...", ".W0"}},
        {5, {"...", ".W1", "0.."}},
        {6, {"W.1W", "....", "....", "W0.W"}},
        {7, {".TW", ".WW", "WWT", "W0."}},
        {8, {"WT..W", "..W..", "..0..", "..W.T", "W...W"}},
        {9, {"W0W1W", ".....", "..T..", "W...W", "WWTWW"}},
        {10, {"...", "0W.", ".T.", "...", ".W1", ".T."}},
        {50, {"W....", "W..W.", "T..1.", ".....", ".0..T", ".W..W", "....W"}},
    };
    return layouts;
}

// Lists the blocks in the map's own order, so two boards with the same blocks in a different order
// do not compare equal. Strings keep a failed comparison readable.
std::vector<std::string> BlockCells(const Map& map) {
    std::vector<std::string> cells;
    for (const Movable* movable : map.movables()) {
        cells.push_back(std::to_string(movable->id()) + "@" + movable->position().ToString());
    }
    return cells;
}

TEST(HandcraftedLevelsTest, LayoutsMatchTheirPictures) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.level);
        const auto model = HandcraftedLevels::Create(layout.level);
        ASSERT_NE(model, nullptr);
        const auto expected = ModelFromPicture(layout.picture);
        EXPECT_EQ(model->levelID(), layout.level);
        EXPECT_EQ(model->map().size(), expected->map().size());
        EXPECT_EQ(model->map().Dump(), expected->map().Dump());
        EXPECT_EQ(BlockCells(model->map()), BlockCells(expected->map()));
        EXPECT_EQ(model->solution(), nullptr);
        for (const Field* field : model->map().board()) {
            if (field->type() == FieldType::Teleport) {
                // The cast relies on the type check just before it. A valid pair is two different
                // fields that point at each other.
                const auto* twin = static_cast<const TeleportField*>(field)->secondTeleport();
                ASSERT_NE(twin, nullptr);
                EXPECT_NE(twin, field);
                EXPECT_EQ(twin->secondTeleport(), field);
                // Looks the twin up by its position, which proves that it stands on this board and
                // is not a leftover field that was replaced.
                EXPECT_EQ(model->map().GetField(twin->position()), twin);
            }
        }
    }
}

TEST(HandcraftedLevelsTest, TableHoldsOneToTenAndFifty) {
    std::vector<std::int32_t> levels;
    for (const auto& [level, creator] : HandcraftedLevels::LevelCreators()) {
        levels.push_back(level);
    }
    // The order counts as well: the table is walked in ascending level order.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50}));
    // 11 and 49 are the two ends of the gap between the handcrafted levels, and 0 lies just below
    // the first.
    EXPECT_FALSE(HandcraftedLevels::Contains(11));
    EXPECT_FALSE(HandcraftedLevels::Contains(49));
    EXPECT_FALSE(HandcraftedLevels::Contains(0));
    EXPECT_EQ(HandcraftedLevels::Create(11), nullptr);
    // A fresh copy each time.
    const auto a = HandcraftedLevels::Create(50);
    // Playing one copy must leave the next untouched, so b still has to match the picture after a
    // has moved.
    a->Move(Coords::up);
    const auto b = HandcraftedLevels::Create(50);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->map().Dump(), b->map().Dump());
    EXPECT_EQ(b->map().Dump(), ModelFromPicture(Layouts().back().picture)->map().Dump());
}

// Level 2 as an example: block 0 steps from (0, 0) up to (0, 1), right to (1, 1) and up to (1, 2),
// which paints the last free cell.
TEST(HandcraftedLevelsTest, KnownSequencesWin) {
    struct Case {
        std::int32_t level;
        std::vector<Coords> moves;
    };
    const std::vector<Case> cases{
        {1, {Coords::up}},
        {2, {Coords::up, Coords::right, Coords::up}},
        {5, {Coords::right, Coords::right, Coords::up, Coords::left, Coords::left, Coords::down}},
        {7, {Coords::right, Coords::up, Coords::left, Coords::down}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const auto model = HandcraftedLevels::Create(c.level);
        int wins = 0;
        model->OnWin.Add(EventToken{&wins}, [&wins](GameplayModel&) { ++wins; });
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_GT(model->Move(c.moves[i]), 0);
            // The win has to come on the last move, not earlier, and only once.
            EXPECT_EQ(wins, i + 1 == c.moves.size() ? 1 : 0);
        }
    }
}

TEST(HandcraftedLevelsTest, LevelSevenJumpsThroughTheTeleportOnTheSwipeUp) {
    const auto model = HandcraftedLevels::Create(7);
    model->Move(Coords::right);
    EXPECT_EQ(model->map().movables()[0]->position(), (Coords{2, 0}));
    // From (2, 0) the swipe enters the teleport at (2, 1), and the block comes out at its twin in
    // the top row, (1, 3).
    model->Move(Coords::up);
    EXPECT_EQ(model->map().movables()[0]->position(), (Coords{1, 3}));
    // The entry counts as painted although the block does not stay on it.
    EXPECT_TRUE(model->map().GetField({2, 1})->filled());
}

TEST(HandcraftedLevelsTest, EveryLayoutCanBeWon) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.level);
        const auto model = HandcraftedLevels::Create(layout.level);
        const LevelSolver::Result result = LevelSolver::Solve(*model);
        ASSERT_EQ(result.outcome, LevelSolver::Outcome::Solved);
        // The moves are played on the same model that was solved, so Solve must leave it in its
        // start state.
        for (const Coords direction : result.solution) {
            model->Move(direction);
        }
        EXPECT_EQ(model->map().fillRate(), 1.0f);
    }
}

TEST(HandcraftedLevelsTest, AddTeleportsLinksThePairAtBothCells) {
    Map map({3, 1});
    HandcraftedLevels::AddTeleports(map, {0, 0}, {2, 0});
    // Both fields are fetched after the call, because it changes what stands in these cells.
    auto* first = static_cast<TeleportField*>(map.GetField({0, 0}));
    auto* second = static_cast<TeleportField*>(map.GetField({2, 0}));
    ASSERT_EQ(first->type(), FieldType::Teleport);
    ASSERT_EQ(second->type(), FieldType::Teleport);
    EXPECT_EQ(first->secondTeleport(), second);
    EXPECT_EQ(second->secondTeleport(), first);
    // The cell between the pair stays as it was.
    EXPECT_EQ(map.GetField({1, 0})->type(), FieldType::Empty);
}

}  // namespace
}  // namespace vorlix
