#pragma once

#include "board/EmptyFieldReusable.h"
#include "board/TeleportFieldView.h"

namespace vorlix {

class TeleportFieldReusable : public EmptyFieldReusable {
public:
    TeleportFieldReusable() = default;
    TeleportFieldReusable(const TeleportFieldReusable& other) : EmptyFieldReusable(other) {}

    // Its empty-field view taken as a teleport view; none when it is not one.
    TeleportFieldView* teleportFieldView() {
        return dynamic_cast<TeleportFieldView*>(emptyFieldView());
    }
};

}  // namespace vorlix
