/*
 * Gives a cell its one-character code and logs a refused block.
 */
#include "core/Field.h"

#include "platform/base/Log.h"

namespace vorlix {

std::string Field::ToString() const {
    // Tested first because a cell under a block is painted too and would otherwise show "1".
    if (mMovable != nullptr) {
        return "M";
    }
    switch (mType) {
        case FieldType::Empty:
            return filled() ? "1" : "0";
        case FieldType::Wall:
            return "W";
        case FieldType::Teleport:
            return "T";
    }
    return " ";
}

void Field::RefuseMovable() const {
    Log::Error("Cannot set movable on wall. Nothing will happen.");
}

}  // namespace vorlix
