#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Coords.h"
#include "core/EmptyField.h"
#include "core/Field.h"
#include "core/Movable.h"
#include "core/TeleportField.h"
#include "core/WallField.h"
#include "platform/base/Arena.h"

namespace vorlix {

// The board: a grid of cells indexed [x, y] and the blocks on it. The map owns both; cells and
// blocks are made inside it (SetField<T>, CreateMovable) in storage of its own, so building a
// board costs a handful of allocations however many cells it has, and rebuilding one
// (Rebuild) none. The list order of the blocks is the processing order of every move.
//
// Beside the cells the map keeps each cell's state (Field::ENTERABLE, Field::OCCUPIED) as one
// byte in a flat grid that the cells update themselves, so the move rule and the generator
// test cells without visiting them. The grid has a border of stateless cells all round: a unit
// step from any cell of the board reads inside it.
class Map {
public:
    explicit Map(Coords size);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Starts over as a new map of `size` (all empty cells, no blocks), reusing the memory of
    // the old board. Every cell and block made before is gone; a model holding the map takes
    // the new board as its level with GameplayModel::RecordStart.
    void Rebuild(Coords size);

    // The cell at `position`, or nullptr off the board.
    Field* GetField(Coords position) const {
        if (!OnBoard(position)) {
            return nullptr;
        }
        return mBoard[static_cast<std::size_t>(position.x * mSize.y + position.y)];
    }
    bool OnBoard(Coords position) const {
        return position.x >= 0 && position.y >= 0 && position.x < mSize.x && position.y < mSize.y;
    }
    // GetField(position)->canSetMovable(), false off the board, read from the state grid.
    bool CanEnter(Coords position) const {
        return OnBoard(position) && (mCellStates[StateIndex(position)] & Field::ENTERABLE) != 0;
    }

    // Replaces the cell at an on-board `position` with a new cell of type T. A block standing
    // on the old cell moves onto the new one (and paints it). The old cell is dropped.
    template <typename T>
    T& SetField(Coords position) {
        T& field = New<T>();
        Store(field, position);
        return field;
    }

    Movable& CreateMovable(std::int32_t id) { return New<Movable>(id); }
    // Appends the block unless it is already listed, then puts it on the cell at the on-board
    // `position`, which paints that cell.
    void AddMovable(Movable& movable, Coords position);
    Movable& AddMovable(std::int32_t id, Coords position) {
        Movable& movable = CreateMovable(id);
        AddMovable(movable, position);
        return movable;
    }

    // Every cell, column by column (x outer, y inner): cell (x, y) is at x * size.y + y.
    std::span<Field* const> board() const { return mBoard; }
    const std::vector<Movable*>& movables() const { return mMovables; }
    Coords size() const { return mSize; }
    std::int32_t area() const { return Coords::Area(mSize); }
    // Painted cells, walls included.
    std::int32_t fillCount() const;
    float fillRate() const;

    // The state grid, bordered: cell (x, y) is at StateIndex({x, y}); its neighbours are one
    // entry away in y and stateStride() entries away in x. Border entries are 0. STATE_SLACK
    // more zero bytes follow the grid, so that a scan may read a word at any entry.
    static constexpr std::size_t STATE_SLACK = 8;
    std::span<const std::uint8_t> cellStates() const {
        return {mCellStates.data(), mCellStates.size() - STATE_SLACK};
    }
    std::int32_t stateStride() const { return mSize.y + 2; }
    // For positions on the board or one step off it.
    std::size_t StateIndex(Coords position) const {
        return static_cast<std::size_t>((position.x + 1) * stateStride() + position.y + 1);
    }

    // The cell codes, top row first, one line per row.
    std::string Dump() const;
    // Writes Dump() to the engine log as one information entry.
    void Print() const;

private:
    // Room for any cell or block.
    struct alignas(TeleportField) Slot {
        std::byte bytes[sizeof(TeleportField)];
    };

    template <typename T, typename... A>
    T& New(A&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "cells and blocks are never destroyed");
        static_assert(sizeof(T) <= sizeof(Slot) && alignof(T) <= alignof(Slot));
        if (mSlotsUsed < mSlotCount) {
            return *::new (&mSlots[mSlotsUsed++]) T(std::forward<A>(args)...);
        }
        // More replacements than a generation makes (the tools, the tests).
        if (!mOverflow) {
            mOverflow = std::make_unique<Arena>(mSlotCount * sizeof(Slot));
        }
        return mOverflow->New<T>(std::forward<A>(args)...);
    }
    void Store(Field& field, Coords position);

    // Fixed slots for the cells, a replacement of each (walls, teleports, the final walling)
    // and the blocks, reused by Rebuild; anything beyond goes to an arena.
    std::unique_ptr<Slot[]> mSlots;
    std::size_t mSlotCount = 0;
    std::size_t mSlotsUsed = 0;
    std::unique_ptr<Arena> mOverflow;
    std::vector<Field*> mBoard;
    std::vector<std::uint8_t> mCellStates;
    std::vector<Movable*> mMovables;
    Coords mSize;
};

}  // namespace vorlix
