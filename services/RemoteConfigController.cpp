#include "services/RemoteConfigController.h"

#include "flow/GameflowController.h"
#include "platform/engine/Engine.h"
#include "services/RemoteConfig.h"

namespace vorlix {

void RemoteConfigController::OnStart() {
    // For the life of the scene, which the flow controller shares.
    GameflowController::Instance().OnGameplayRequest.Add(
        this, &RemoteConfigController::OnGameplayRequest);
}

void RemoteConfigController::OnFrame() {
    // Real time: pausing the game does not hold fetches back.
    const auto now = static_cast<float>(time().realTime());
    if (now - mFetchTimestamp > FETCH_DELAY) {
        mFetchTimestamp = now;
        RemoteConfig::Fetch();
    }
}

void RemoteConfigController::OnGameplayRequest(GameplayModel&) {
    RemoteConfig::ActivateFetched();
}

}  // namespace vorlix
