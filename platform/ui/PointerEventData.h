#pragma once

#include "platform/base/Vector2.h"

namespace vorlix {

class GameObject;

// What a pointer handler is told. Positions are output pixels with y growing upward (origin
// at the bottom-left corner of the output).
struct PointerEventData {
    Vector2 position;                   // where the pointer is now
    Vector2 pressPosition;              // where the press began
    Vector2 delta;                      // movement since the event before
    bool dragging = false;              // the pointer has left the press's dead zone
    bool cancelled = false;             // ending without a release: nothing is to be done
    GameObject* pressObject = nullptr;  // the object hit when the press began
    GameObject* hitObject = nullptr;    // the object under the pointer now (none: nothing)
};

}  // namespace vorlix
