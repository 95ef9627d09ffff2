/*
 * Checks the board: its cells, the blocks on them, and the flat grid of cell states kept beside
 * them. A block and its cell point at each other, and either side can change the link, so tests
 * set it from both and look at both. Painting stays when a block leaves, and replacing a cell
 * hands its block to the new one. ExpectStatesFollowCells compares the flat grid with the cells
 * after such changes, also after a rebuild to another size.
 */
#include "core/Map.h"

#include <gtest/gtest.h>

#include "core/TeleportField.h"
#include "core/WallField.h"
#include "platform/base/Log.h"

namespace vorlix {
namespace {

TEST(MapTest, NewMapIsEmptyAndUnpainted) {
    Map map({4, 6});
    EXPECT_EQ(map.area(), 24);
    EXPECT_EQ(map.fillCount(), 0);
    EXPECT_EQ(map.fillRate(), 0.0f);
    EXPECT_TRUE(map.movables().empty());
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 6; ++y) {
            const Field* field = map.GetField({x, y});
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->type(), FieldType::Empty);
            EXPECT_EQ(field->position(), Coords(x, y));
            EXPECT_FALSE(field->filled());
            EXPECT_EQ(field->fillID(), -1);
        }
    }
    // One position past each of the four edges; the lookup answers null there, so callers can
    // probe neighbours without checking bounds first.
    for (Coords off : {Coords(-1, 0), Coords(0, -1), Coords(4, 0), Coords(0, 6)}) {
        EXPECT_EQ(map.GetField(off), nullptr) << off.ToString();
    }
}

TEST(MapTest, WallsCountAsPaintedAndRefuseBlocks) {
    Map map({2, 1});
    map.SetField<WallField>({0, 0});
    WallField& wall = map.SetField<WallField>({1, 0});
    EXPECT_EQ(map.fillRate(), 1.0f);

    Movable& block = map.CreateMovable(0);
    LogCapture log;
    wall.SetMovable(&block);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot set movable on wall. Nothing will happen."));
    EXPECT_EQ(wall.movable(), nullptr);
    EXPECT_EQ(wall.fillID(), -1);
    EXPECT_FALSE(wall.canSetMovable());
    // Resetting any other cell clears its paint; a wall has to stay painted, or the fill rate
    // could not reach 1.
    wall.Reset();
    EXPECT_TRUE(wall.filled());
}

TEST(MapTest, AddMovablePaintsAndDoesNotDuplicate) {
    Map map({3, 3});
    Movable& block = map.AddMovable(4, {1, 2});
    const Field* cell = map.GetField({1, 2});
    EXPECT_EQ(cell->movable(), &block);
    EXPECT_EQ(cell->fillID(), 4);
    EXPECT_TRUE(cell->filled());
    EXPECT_FALSE(cell->canSetMovable());
    EXPECT_EQ(block.position(), Coords(1, 2));

    // This overload takes an existing block, so it moves it and does not add a second entry to the
    // list.
    map.AddMovable(block, {2, 2});
    EXPECT_EQ(map.movables().size(), 1u);
    EXPECT_EQ(block.field(), map.GetField({2, 2}));
    EXPECT_EQ(cell->movable(), nullptr);
    EXPECT_EQ(cell->fillID(), 4);  // leaving never unpaints
}

TEST(MapTest, LinksStayConsistentWhicheverSideIsSet) {
    Map map({3, 1});
    Movable& block = map.AddMovable(1, {0, 0});
    Field* a = map.GetField({0, 0});
    Field* c = map.GetField({2, 0});

    // Setting the cell from the block's side has to clear the old cell's link and fill in the new
    // one.
    block.SetField(c);
    EXPECT_EQ(a->movable(), nullptr);
    EXPECT_TRUE(a->filled());
    EXPECT_EQ(a->fillID(), 1);
    EXPECT_EQ(c->movable(), &block);
    EXPECT_EQ(c->fillID(), 1);
    EXPECT_EQ(block.position(), Coords(2, 0));

    // Re-attaching to the same cell detaches and re-attaches, ending linked and painted.
    c->SetMovable(&block);
    EXPECT_EQ(c->movable(), &block);
    EXPECT_EQ(block.field(), c);

    c->Reset();
    EXPECT_FALSE(c->filled());
    EXPECT_EQ(c->fillID(), -1);
    // The reset came from the cell, and the block's side of the link is cleared with it.
    EXPECT_EQ(block.field(), nullptr);
    // A block without a cell reports zero, which is also a real cell, so only field() tells the
    // two apart.
    EXPECT_EQ(block.position(), Coords::zero);
}

TEST(MapTest, ReplacingACellHandsItsBlockOver) {
    Map map({2, 2});
    Movable& block = map.AddMovable(0, {1, 1});
    TeleportField& teleport = map.SetField<TeleportField>({1, 1});
    EXPECT_EQ(map.GetField({1, 1}), &teleport);
    EXPECT_EQ(teleport.position(), Coords(1, 1));
    EXPECT_EQ(teleport.movable(), &block);
    EXPECT_EQ(teleport.fillID(), 0);
    // Were the block left pointing at the replaced cell, its next move would update a cell that is
    // no longer on the board.
    EXPECT_EQ(block.field(), &teleport);
    EXPECT_EQ(block.position(), Coords(1, 1));
}

TEST(MapTest, DumpPrintsTopRowFirst) {
    Map map({2, 2});
    map.AddMovable(0, {0, 0});
    map.SetField<WallField>({1, 0});
    // The bottom row is printed last: 0 is unpainted, M holds a block and W is a wall.
    EXPECT_EQ(map.Dump(), "00\nMW\n");

    Map teleports({3, 1});
    teleports.SetField<TeleportField>({0, 0});
    Movable& block = teleports.AddMovable(0, {1, 0});
    block.SetField(teleports.GetField({2, 0}));
    // A teleport shows as T while it is unpainted, and the cell the block left shows as 1.
    EXPECT_EQ(teleports.Dump(), "T1M\n");

    LogCapture log;
    map.Print();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "00\nMW\n"));
}

// The flat state grid must say what the cells say, border included, after any operation.
void ExpectStatesFollowCells(const Map& map) {
    const Coords size = map.size();
    const auto states = map.cellStates();
    // A border one cell wide surrounds the board, so a 3 x 4 map has 5 x 6 = 30 states.
    ASSERT_EQ(states.size(), static_cast<std::size_t>((size.x + 2) * (size.y + 2)));
    for (int x = -1; x <= size.x; ++x) {
        for (int y = -1; y <= size.y; ++y) {
            // The index accepts -1 and the size itself, which are the border positions.
            const std::uint8_t state = states[map.StateIndex({x, y})];
            const Field* field = map.GetField({x, y});
            if (field == nullptr) {
                // Zero has no enterable bit, so a step off the board is refused by the same test
                // as a step onto a wall.
                EXPECT_EQ(state, 0) << "border " << Coords(x, y).ToString();
                EXPECT_FALSE(map.CanEnter({x, y}));
                continue;
            }
            EXPECT_EQ((state & Field::ENTERABLE) != 0, field->canSetMovable()) << x << "," << y;
            EXPECT_EQ(map.CanEnter({x, y}), field->canSetMovable()) << x << "," << y;
            // The two bits are separate facts: a painted cell that its block has left is neither
            // enterable nor occupied.
            EXPECT_EQ((state & Field::OCCUPIED) != 0, field->movable() != nullptr) << x << "," << y;
        }
    }
}

TEST(MapTest, StateGridFollowsEveryChangeOfTheCells) {
    Map map({3, 4});
    ExpectStatesFollowCells(map);
    Movable& block = map.AddMovable(0, {0, 0});
    map.SetField<WallField>({1, 1});
    ExpectStatesFollowCells(map);

    block.SetField(map.GetField({0, 1}));      // step: the cell left stays painted
    // The link is set from the cell here, whereas the step before set it from the block; the grid
    // has to follow both ways.
    map.GetField({0, 3})->SetMovable(&block);  // a jump, cell side
    ExpectStatesFollowCells(map);

    // Replacing the cell under the block: the new cell takes the block, the dropped one no
    // longer writes to the grid.
    Field* dropped = map.GetField({0, 3});
    TeleportField& teleport = map.SetField<TeleportField>({0, 3});
    EXPECT_EQ(teleport.movable(), &block);
    // The old pointer is still used after the replacement, so the map has to keep a dropped cell
    // alive. Were it still tied to the grid, this reset would mark the teleport's place as free.
    dropped->Reset();
    ExpectStatesFollowCells(map);

    {
        LogCapture log;
        map.GetField({1, 1})->SetMovable(&block);  // refused by the wall
    }
    // This cell was painted and empty, and the reset makes it enterable again, a change made with
    // no block involved.
    map.GetField({0, 1})->Reset();
    teleport.Reset();  // the block stands nowhere now
    ExpectStatesFollowCells(map);
    EXPECT_EQ(block.field(), nullptr);
}

TEST(MapTest, RebuildStartsOverAtAnySizeAndSurvivesManyReplacements) {
    Map map({5, 8});
    // The first size is smaller than the 5 x 8 board before it, the next grows back, then come the
    // smallest and the largest.
    for (const Coords size : {Coords(4, 6), Coords(5, 8), Coords(2, 3), Coords(9, 10)}) {
        SCOPED_TRACE(size.ToString());
        // More replacements than the map keeps slots for: the rest spill into an arena.
        Movable& old = map.AddMovable(1, {0, 0});
        // On the first board this is 3 x 40 = 120 replacements.
        for (int round = 0; round < 3; ++round) {
            // Cells are replaced while the board is being walked, so SetField must change entries
            // in place and not reallocate the list.
            for (const Field* field : map.board()) {
                map.SetField<TeleportField>(field->position());
            }
        }
        // The block has been handed over three times and must be linked to the last of those
        // cells. The reference is not used after the rebuild, which drops the blocks.
        EXPECT_EQ(old.field(), map.GetField({0, 0}));
        ExpectStatesFollowCells(map);
        map.Rebuild(size);
        EXPECT_EQ(map.size(), size);
        EXPECT_TRUE(map.movables().empty());
        EXPECT_EQ(map.fillCount(), 0);
        // The size is itself a position just past the far corner.
        EXPECT_EQ(map.GetField(size), nullptr);
        for (int x = 0; x < size.x; ++x) {
            for (int y = 0; y < size.y; ++y) {
                const Field* field = map.GetField({x, y});
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->type(), FieldType::Empty);
                EXPECT_EQ(field->position(), Coords(x, y));
                EXPECT_EQ(field->fillID(), -1);
            }
        }
        ExpectStatesFollowCells(map);
        // Cell (1, 1) exists even on the 2 x 3 board. This block is still there in the next round,
        // so the replacements carry two blocks.
        Movable& block = map.AddMovable(0, {1, 1});
        EXPECT_EQ(block.position(), Coords(1, 1));
        ExpectStatesFollowCells(map);
    }
}

}  // namespace
}  // namespace vorlix
