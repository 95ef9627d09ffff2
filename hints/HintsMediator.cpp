/*
 * Connects play to the hint strip. A gameplay request starts SetUpLevel, which waits, resets
 * HintsModel and fills the strip with arrows from HintViewFactory if the level has a solution.
 * After that the model judges each move and its verdict animates the strip. Visibility also goes
 * through the model, whose OnVisible event comes back here to show or hide the strip.
 */
#include "hints/HintsMediator.h"

#include <string>
#include <utility>

#include "board/ColorConfigManager.h"
#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "hints/HintViewFactory.h"
#include "platform/base/Log.h"

namespace vorlix {

void HintsMediator::OnActivated() {
    if (mSubscribed) {
        return;
    }
    mSubscribed = true;
    Gameplay::OnMove.Add(this, &HintsMediator::OnMove);
    Gameplay::OnWin.Add(this, &HintsMediator::OnWin);
    GameflowController& controller = GameflowController::Instance();
    mGameflowController = &controller;
    controller.OnGameplayRequest.Add(this, &HintsMediator::OnGameplayRequest);
    HintsModel& hints = HintsModel::Instance();
    mHintsModel = &hints;
    hints.OnVisible.Add(this, &HintsMediator::OnVisible);
}

void HintsMediator::OnDeactivated() {
    if (!mSubscribed) {
        return;
    }
    mSubscribed = false;
    Gameplay::OnMove.Remove(this, &HintsMediator::OnMove);
    Gameplay::OnWin.Remove(this, &HintsMediator::OnWin);
    if (GameflowController* controller = mGameflowController.get()) {
        controller->OnGameplayRequest.Remove(this, &HintsMediator::OnGameplayRequest);
    }
    if (HintsModel* hints = mHintsModel.get()) {
        hints->OnVisible.Remove(this, &HintsMediator::OnVisible);
    }
    mGameflowController = nullptr;
    mHintsModel = nullptr;
}

HintsView* HintsMediator::Strip() {
    HintsView* strip = Target();
    if (strip == nullptr) {
        Log::Error("HintsMediator: no HintsView on " + gameObject().name());
    }
    return strip;
}

void HintsMediator::OnMove(Coords direction) {
    // The model hears of the move even when there is no strip, so its progress stays right. With
    // the solution right, up: a right gives true and slides the strip on, a left after it gives
    // false, and so does every later move until the next Reset.
    const bool ok = HintsModel::Instance().CheckAndRegisterMove(direction);
    if (HintsView* strip = Strip()) {
        strip->AnimateMove(ok);
    }
}

void HintsMediator::OnWin(GameplayModel&) {
    // Set on the model and not on the strip, so that the hints button follows too.
    HintsModel::Instance().setIsVisible(false);
}

void HintsMediator::OnGameplayRequest(GameplayModel& model) {
    // The request names the hub's model; holding it keeps it alive through the wait.
    std::shared_ptr<GameplayModel> held = Gameplay::model();
    if (held.get() != &model) {
        Log::Error("HintsMediator: level " + std::to_string(model.levelID()) +
                   " was requested but is not in play; its hints are not set up");
        return;
    }
    // The pointer moves into the task's own parameter, which lives as long as the task, so the
    // level outlasts this call.
    StartTask(SetUpLevel(std::move(held)));
}

void HintsMediator::OnVisible(bool isVisible) {
    if (HintsView* strip = Strip()) {
        if (isVisible) {
            strip->Show();
        } else {
            strip->Hide();
        }
    }
}

Task HintsMediator::SetUpLevel(std::shared_ptr<GameplayModel> model) {
    co_await WaitSeconds{SET_UP_DELAY};
    HintsModel& hints = HintsModel::Instance();
    // On a change of level this raises OnVisible(false) while the strip still holds the old
    // arrows, so they are told to hide before being replaced.
    hints.Reset(model);
    HintsView* strip = Strip();
    if (strip == nullptr) {
        co_return;
    }
    const std::vector<Coords>* solution = hints.solutionMoves();
    if (hints.isAvailable() && solution != nullptr) {
        const ColorConfig& colors = ColorConfigManager::Instance().GetColorConfig(model->levelID());
        std::vector<Ref<HintReusable>> arrows = strip->TakeSpareList();
        HintViewFactory::Instance().CreateHints(*solution, colors, arrows);
        strip->Initialize(std::move(arrows));
        // Initialize leaves the strip hidden. A restart of the same level keeps the hints switched
        // on in the model, so the strip has to be told again.
        OnVisible(hints.isVisible());
    } else {
        strip->Hide();
    }
}

}  // namespace vorlix
