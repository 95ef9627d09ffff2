#include "analytics/AnalyticsMediator.h"

#include "core/Gameplay.h"
#include "services/AnalyticsService.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

void AnalyticsMediator::OnStart() {
    AnalyticsService::Instance().ReportEvent("gameflow", "appLoaded");
}

void AnalyticsMediator::OnActivated() {
    Gameplay::OnWin.Add(this, &AnalyticsMediator::OnWin);
    mContainer = &ScreenContainer::Instance();
    mContainer->OnShowScreen.Add(this, &AnalyticsMediator::OnShowScreen);
}

void AnalyticsMediator::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &AnalyticsMediator::OnWin);
    // Not looked up again: on scene teardown that would create one.
    if (ScreenContainer* container = mContainer.get()) {
        container->OnShowScreen.Remove(this, &AnalyticsMediator::OnShowScreen);
    }
}

void AnalyticsMediator::OnWin(GameplayModel& model) {
    AnalyticsService::Instance().ReportEvent("gameflow", "levelCompleted", model.levelID());
}

void AnalyticsMediator::OnShowScreen(ScreenView&) {
    // The level in play, not the screen's: the hub already holds the model being shown.
    if (const auto& model = Gameplay::model()) {
        AnalyticsService::Instance().ReportEvent("gameflow", "levelLoaded", model->levelID());
    }
}

}  // namespace vorlix
