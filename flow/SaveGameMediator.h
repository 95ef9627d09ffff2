#pragma once

#include "core/GameplayModel.h"
#include "platform/Ref.h"
#include "platform/SingletonBehaviour.h"

namespace vorlix {

class PlayerPrefsService;

// Advances the stored progress when a level is won. The cloud duties (leaderboard score,
// cloud copy) follow the progress steps in CloudSteps.
class SaveGameMediator : public SingletonBehaviour<SaveGameMediator> {
public:
    void OnWin(GameplayModel& model);

protected:
    void OnActivated() override;
    void OnDeactivated() override;
    // Runs after the progress steps of a win; the cloud save fills it in.
    virtual void CloudSteps(GameplayModel& model) { (void)model; }

private:
    Ref<PlayerPrefsService> mPlayerPrefsService;
};

}  // namespace vorlix
