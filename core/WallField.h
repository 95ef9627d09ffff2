#pragma once

#include "core/Field.h"

namespace vorlix {

// Never holds a block and always counts as painted, with no painter (fillID -1).
class WallField : public Field {
public:
    WallField() : Field(FieldType::Wall) {}

    void SetMovable(Movable* movable) override;
};

}  // namespace vorlix
