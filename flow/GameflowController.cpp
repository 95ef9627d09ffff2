/*
 * Joins two flows that meet in the pending model: the generator's event fills it, and a show-level
 * task waits until it matches the stored current level, then moves it into the hub and announces
 * it. A win only requests the next level; installing it takes a LoadCurrent call. The subscription
 * is made at creation because the request at start may be answered before it returns.
 */
#include "flow/GameflowController.h"

#include <utility>

#include "core/Gameplay.h"
#include "flow/PlayerPrefsService.h"
#include "platform/base/Log.h"

namespace vorlix {

void GameflowController::OnCreated() {
    mLevelGenerator = &LevelGenerator::Instance();
    mLevelGenerator->OnGenerated.Add(this, &GameflowController::OnGenerated);
    Gameplay::OnWin.Add(this, &GameflowController::OnWin);
}

void GameflowController::OnDestroyed() {
    // Subscribed for the life of the scene; the hub outlives it.
    Gameplay::OnWin.Remove(this, &GameflowController::OnWin);
    if (LevelGenerator* generator = mLevelGenerator.get()) {
        generator->OnGenerated.Remove(this, &GameflowController::OnGenerated);
    }
}

void GameflowController::OnStart() {
    if (LevelGenerator* generator = mLevelGenerator.get()) {
        generator->GenerateLevel(PlayerPrefsService::Instance().currentLevel());
    }
    LoadCurrent();
}

void GameflowController::LoadCurrent() {
    StartTask(ShowLevelCor());
}

void GameflowController::Restart() {
    const std::shared_ptr<GameplayModel>& model = Gameplay::model();
    if (!model) {
        Log::Warning("GameflowController.Restart(): no level in play");
        return;
    }
    model->Reset();
    RequestGameplay();
}

void GameflowController::OnGenerated(const std::shared_ptr<GameplayModel>& model) {
    if (model) {
        model->ReserveSubscribers(MODEL_SUBSCRIBERS);
    }
    // A newer delivery replaces one that was not installed yet.
    mNextModel = model;
}

void GameflowController::OnWin(GameplayModel& model) {
    if (LevelGenerator* generator = mLevelGenerator.get()) {
        // Counts from the level won, not the stored one, so it does not matter whether the
        // progress was saved first: winning 7 requests 8.
        generator->GenerateLevel(PlayerPrefsService::NextLevel(model.levelID()));
    }
}

void GameflowController::RequestGameplay() {
    if (OnGameplayRequest.HasSubscribers() && Gameplay::model()) {
        OnGameplayRequest.Raise(*Gameplay::model());
    }
}

Task GameflowController::ShowLevelCor() {
    // Read once, so a later change of the stored level does not alter what this task waits for.
    const std::int32_t requestedLevelID = PlayerPrefsService::Instance().currentLevel();
    while (!mNextModel || mNextModel->levelID() != requestedLevelID) {
        co_await NextFrame{};
    }
    // Emptying the pending slot keeps a later task from installing the same model again.
    Gameplay::setModel(std::exchange(mNextModel, nullptr));
    RequestGameplay();
}

}  // namespace vorlix
