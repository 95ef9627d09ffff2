#pragma once

#include <cstdint>
#include <string>

#include "core/Coords.h"
#include "core/FieldType.h"

namespace vorlix {

class Movable;

// One cell of the board. Cells are made and owned by their Map; the block standing on a cell
// is linked both ways (Field::movable and Movable::field), and either setter keeps the link
// consistent.
class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // One-character code: "M" under a block, else "1"/"0" for a painted/unpainted empty
    // cell, "W" for a wall, "T" for a teleport.
    virtual std::string ToString() const;
    virtual void SetMovable(Movable* movable);
    // Asked for every cell at every step of a generation, so not virtual: a wall answers
    // through its type (always painted, never enterable).
    bool filled() const { return mFilled || mType == FieldType::Wall; }
    bool canSetMovable() const {
        return !mFilled && mMovable == nullptr && mType != FieldType::Wall;
    }

    FieldType type() const { return mType; }
    Coords position() const { return mPosition; }
    // Moves the cell; a block standing on it follows.
    void setPosition(Coords position);
    Movable* movable() const { return mMovable; }
    std::int32_t fillID() const { return mFillID; }

    // Unpainted, no block. A wall still reports filled.
    void Reset();

protected:
    explicit Field(FieldType type) : mType(type) {}
    // Not virtual: cells live in their map's arena and are never deleted through a base
    // pointer, which keeps them trivially destructible.
    ~Field() = default;

    FieldType mType;
    Coords mPosition;
    Movable* mMovable = nullptr;
    bool mFilled = false;
    std::int32_t mFillID = -1;
};

}  // namespace vorlix
