#pragma once

#include <memory>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "core/MoveData.h"
#include "platform/base/Event.h"

namespace vorlix {

// The level in play, process-wide. Observers subscribe to these events once and keep hearing
// whichever model is current; a model that has been replaced raises nothing here.
class Gameplay {
public:
    Gameplay() = delete;

    static const std::shared_ptr<GameplayModel>& model() { return mModel; }
    // Installs a new current level. Writing the current model again changes nothing. Writing
    // nullptr uninstalls the current model (used when a scene is torn down).
    static void setModel(std::shared_ptr<GameplayModel> value);

    static inline Event<GameplayModel&> OnWin;
    static inline Event<const MoveData&> OnMovableMoved;
    static inline Event<Coords> OnMove;
    static inline Event<> OnEmptyMove;

private:
    static void Win(GameplayModel& model);
    static void MovableMoved(const MoveData& data);
    static void Move(Coords direction);
    static void EmptyMove();

    static inline std::shared_ptr<GameplayModel> mModel;
};

}  // namespace vorlix
