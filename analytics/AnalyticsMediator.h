#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace vorlix {

class GameplayModel;
class ScreenContainer;
class ScreenView;

// Reports the game flow to the analytics: the start of the gameplay scene, every level shown
// and every level won.
class AnalyticsMediator : public Component {
public:
    void OnWin(GameplayModel& model);
    void OnShowScreen(ScreenView& screenView);

protected:
    void OnStart() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Ref<ScreenContainer> mContainer;
};

}  // namespace vorlix
