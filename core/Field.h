#pragma once

#include <cstdint>
#include <string>

#include "core/Coords.h"
#include "core/FieldType.h"
// Movable.h includes this header at its end in turn: the linking setters below are inline and
// need both classes complete, whichever header a file includes first.
#include "core/Movable.h"

namespace vorlix {

class Map;

// One cell of the board. Cells are made and owned by their Map; the block standing on a cell
// is linked both ways (Field::movable and Movable::field), and either setter keeps the link
// consistent.
class Field {
public:
    // Flags of a cell's entry in its map's flat state grid (Map::cellStates).
    static constexpr std::uint8_t ENTERABLE = 1;  // canSetMovable
    static constexpr std::uint8_t OCCUPIED = 2;   // a block stands here

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // One-character code: "M" under a block, else "1"/"0" for a painted/unpainted empty
    // cell, "W" for a wall, "T" for a teleport.
    virtual std::string ToString() const;
    // A wall refuses every block (logged) and changes nothing. Not virtual, like filled and
    // canSetMovable: the move rule links blocks and cells at every step of a generation, and
    // a wall is told apart by its type.
    void SetMovable(Movable* movable);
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
    // Not virtual: cells live in their map's storage and are never deleted through a base
    // pointer, which keeps them trivially destructible.
    ~Field() = default;

    FieldType mType;
    Coords mPosition;
    Movable* mMovable = nullptr;
    bool mFilled = false;
    std::int32_t mFillID = -1;

private:
    friend class Map;

    // Every change of paint or block passes through SetMovable or Reset, which report the
    // cell's state here; a cell that is not on a board reports nowhere.
    void PublishState() {
        if (mState != nullptr) {
            *mState = static_cast<std::uint8_t>((canSetMovable() ? ENTERABLE : 0) |
                                                (mMovable != nullptr ? OCCUPIED : 0));
        }
    }
    void RefuseMovable() const;

    std::uint8_t* mState = nullptr;
};

inline void Field::SetMovable(Movable* movable) {
    if (mType == FieldType::Wall) {
        if (movable != nullptr) {
            RefuseMovable();
        }
        return;
    }
    Movable* previous = mMovable;
    mMovable = movable;
    if (previous != nullptr && previous->field() == this) {
        previous->SetField(nullptr);
    }
    if (movable == nullptr) {
        PublishState();
        return;
    }
    mFilled = true;
    mFillID = movable->id();
    PublishState();
    if (movable->field() != this) {
        movable->SetField(this);
    }
}

inline void Field::setPosition(Coords position) {
    mPosition = position;
    if (mMovable != nullptr) {
        mMovable->SetField(this);
    }
}

inline void Field::Reset() {
    mFillID = -1;
    mFilled = false;
    SetMovable(nullptr);
}

inline void Movable::SetField(Field* field) {
    Field* previous = mField;
    mField = field;
    if (previous != nullptr && previous->movable() == this) {
        previous->SetMovable(nullptr);
    }
    if (field == nullptr) {
        mPosition = Coords::zero;
        return;
    }
    mPosition = field->position();
    if (field->movable() != this) {
        field->SetMovable(this);
    }
}

}  // namespace vorlix
