#pragma once

#include <cstdint>

#include "core/Coords.h"

namespace vorlix {

class Field;

// A coloured block. Owned by its Map; `position` mirrors the cell it stands on, (0, 0) while
// it stands nowhere.
class Movable {
public:
    explicit Movable(std::int32_t id) : mID(id) {}
    Movable(const Movable&) = delete;
    Movable& operator=(const Movable&) = delete;

    std::int32_t id() const { return mID; }
    Coords position() const { return mPosition; }
    Field* field() const { return mField; }

    // Defined with the cell's setter in Field.h.
    inline void SetField(Field* field);

private:
    std::int32_t mID;
    Coords mPosition;
    Field* mField = nullptr;
};

}  // namespace vorlix

#include "core/Field.h"
