#pragma once

#include "core/EmptyField.h"

namespace vorlix {

// One cell of a linked pair: a block that steps onto it jumps to the twin when the twin is
// free.
class TeleportField : public EmptyField {
public:
    TeleportField() : EmptyField(FieldType::Teleport) {}

    TeleportField* secondTeleport() const { return mSecondTeleport; }
    void SetSecondTeleport(TeleportField* secondTeleport) { mSecondTeleport = secondTeleport; }

private:
    TeleportField* mSecondTeleport = nullptr;
};

}  // namespace vorlix
