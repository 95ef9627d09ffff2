#pragma once

#include <string>

#include "platform/engine/GameObject.h"

namespace vorlix {

class ClickController;
class SwipeController;

// The board's input surface: a transparent raycast target filling its parent, with the swipe
// and tap recognisers on it, the move applier and the back-key handler. A press goes to the
// top-most image under it, so the surface belongs above the board's views (whose images
// would otherwise take the presses) and below the HUD's controls, which keep their own.
class InputSurface {
public:
    static constexpr const char* OBJECT_NAME = "InputSurface";

    struct Parts {
        GameObject* object = nullptr;
        SwipeController* swipeController = nullptr;
        ClickController* clickController = nullptr;
    };

    InputSurface() = delete;

    // Builds the surface as the last child of `parent` (a full-screen element or the canvas).
    static Parts Create(GameObject& parent, std::string name = OBJECT_NAME);
};

}  // namespace vorlix
