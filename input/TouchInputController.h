#pragma once

#include "core/Coords.h"
#include "input/SwipeController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/base/Vector2.h"

namespace vorlix {

// Applies a successful swipe to the level in play: the one place where a player's move
// reaches the level model. It subscribes as soon as the scene is created, before any board
// view, so the move is made before the views drop their preview and lean.
class TouchInputController : public Component {
public:
    void OnSwipeSuccess(Vector2 move, Coords direction);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Ref<SwipeController> mSwipeController;
};

}  // namespace vorlix
