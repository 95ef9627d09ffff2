#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/Coords.h"
#include "core/EmptyField.h"
#include "core/Field.h"
#include "core/Movable.h"
#include "platform/Arena.h"

namespace vorlix {

// The board: a grid of cells indexed [x, y] and the blocks on it. The map owns both; cells and
// blocks are made inside it (SetField<T>, CreateMovable) from one arena, so building a board
// costs a handful of allocations however many cells it has. The list order of the blocks is
// the processing order of every move.
class Map {
public:
    explicit Map(Coords size);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // The cell at `position`, or nullptr off the board.
    Field* GetField(Coords position) const {
        if (position.x < 0 || position.y < 0 || position.x >= mSize.x || position.y >= mSize.y) {
            return nullptr;
        }
        return mBoard[static_cast<std::size_t>(position.x * mSize.y + position.y)];
    }

    // Replaces the cell at an on-board `position` with a new cell of type T. A block standing
    // on the old cell moves onto the new one (and paints it). The old cell is dropped.
    template <typename T>
    T& SetField(Coords position) {
        T& field = mArena.New<T>();
        Store(field, position);
        return field;
    }

    Movable& CreateMovable(std::int32_t id) { return mArena.New<Movable>(id); }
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

    // The cell codes, top row first, one line per row.
    std::string Dump() const;
    // Writes Dump() to the engine log as one information entry.
    void Print() const;

private:
    void Store(Field& field, Coords position);

    Arena mArena;
    std::vector<Field*> mBoard;
    std::vector<Movable*> mMovables;
    Coords mSize;
};

}  // namespace vorlix
