#include "ui/UIController.h"

#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "services/AnalyticsService.h"
#include "services/ShareService.h"
#include "services/SoundController.h"

namespace vorlix {

void UIController::OnActivated() {
    // Through the toggle's change event this also sets the sound controller when the stored
    // choice differs from what the toggle shows.
    if (UIView* view = Target()) {
        view->SetSoundToggle(PlayerPrefsService::Instance().soundEnabled());
    }
}

void UIController::Share() {
    AnalyticsService::Instance().ReportEvent("ui", "shareClick");
    ShareService::ShareScreenshot();
}

void UIController::Sound(Toggle& toggle) {
    SoundController::Instance().setSoundEnabled(toggle.On());
}

void UIController::Restart() {
    GameflowController::Instance().Restart();
}

}  // namespace vorlix
