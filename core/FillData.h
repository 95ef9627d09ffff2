#pragma once

#include "core/Coords.h"

namespace vorlix {

class Field;

// One cell painted by a swipe.
struct FillData {
    Field* field = nullptr;
    Coords direction;

    FillData() = default;
    FillData(Field* field_, Coords direction_) : field(field_), direction(direction_) {}
};

}  // namespace vorlix
