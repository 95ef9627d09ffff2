#pragma once

#include "core/Field.h"

namespace vorlix {

// Never holds a block and always counts as painted, with no painter (fillID -1). Field's
// setters and properties tell a wall by its type.
class WallField : public Field {
public:
    WallField() : Field(FieldType::Wall) {}
};

}  // namespace vorlix
