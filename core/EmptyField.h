/*
 * Makes plain cells constructible, since Field's own constructor is protected.
 */
#pragma once

#include "core/Field.h"

namespace vorlix {

class EmptyField : public Field {
public:
    EmptyField() : Field(FieldType::Empty) {}
    explicit EmptyField(FieldType type) : Field(type) {}
};

}  // namespace vorlix
