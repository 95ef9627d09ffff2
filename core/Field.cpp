#include "core/Field.h"

#include "core/Movable.h"
#include "core/WallField.h"
#include "platform/Log.h"

namespace vorlix {

std::string Field::ToString() const {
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

void Field::SetMovable(Movable* movable) {
    Movable* previous = mMovable;
    mMovable = movable;
    if (previous != nullptr && previous->field() == this) {
        previous->SetField(nullptr);
    }
    if (movable == nullptr) {
        return;
    }
    mFilled = true;
    mFillID = movable->id();
    if (movable->field() != this) {
        movable->SetField(this);
    }
}

void Field::setPosition(Coords position) {
    mPosition = position;
    if (mMovable != nullptr) {
        mMovable->SetField(this);
    }
}

void Field::Reset() {
    mFillID = -1;
    mFilled = false;
    SetMovable(nullptr);
}

void WallField::SetMovable(Movable* movable) {
    if (movable != nullptr) {
        Log::Error("Cannot set movable on wall. Nothing will happen.");
    }
}

void Movable::SetField(Field* field) {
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
