#pragma once

#include <cstdint>
#include <memory>

#include "core/GameplayModel.h"
#include "flow/LevelGenerator.h"
#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Task.h"

namespace vorlix {

// Decides which level is on screen: asks the supply for the stored current level at start
// and for the next one on every win, and installs a delivered level in the hub when a
// show-level task asks for it.
class GameflowController : public SingletonBehaviour<GameflowController> {
public:
    // A level was installed or restarted; the argument is the hub's current model.
    Event<GameplayModel&> OnGameplayRequest;

    // Installs the stored current level as soon as it has been delivered.
    void LoadCurrent();
    // Puts the level in play back to its start state (the same model stays installed).
    void Restart();

    LevelGenerator* levelGenerator() const { return mLevelGenerator.get(); }
    // The latest delivered level that is not installed yet.
    const std::shared_ptr<GameplayModel>& nextModel() const { return mNextModel; }

protected:
    void OnCreated() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    // Followers of a level's events: the hub and the screen on screen, with room to spare.
    static constexpr std::size_t MODEL_SUBSCRIBERS = 4;

    void OnGenerated(const std::shared_ptr<GameplayModel>& model);
    void OnWin(GameplayModel& model);
    void RequestGameplay();
    Task ShowLevelCor();

    Ref<LevelGenerator> mLevelGenerator;
    std::shared_ptr<GameplayModel> mNextModel;
};

}  // namespace vorlix
