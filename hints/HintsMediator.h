#pragma once

#include <memory>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "hints/HintsModel.h"
#include "hints/HintsView.h"
#include "platform/engine/Mediator.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace vorlix {

class GameflowController;

// Feeds the hints model the player's moves and the gameplay requests, and keeps the hint
// strip on its object in step with the model.
class HintsMediator : public Mediator<HintsView> {
public:
    // The strip is rebuilt this long after a request, while the fold covers the board.
    static constexpr double SET_UP_DELAY = 0.6;

    HintsMediator() = default;
    HintsMediator(const HintsMediator& other) : Mediator<HintsView>(other) {}

    // Handlers of the hub's OnMove and OnWin, the flow controller's OnGameplayRequest and the
    // model's OnVisible.
    void OnMove(Coords direction);
    void OnWin(GameplayModel& model);
    void OnGameplayRequest(GameplayModel& model);
    void OnVisible(bool isVisible);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    HintsView* Strip();
    Task SetUpLevel(std::shared_ptr<GameplayModel> model);

    // What was subscribed to, so that the same ones are unsubscribed from.
    Ref<GameflowController> mGameflowController;
    Ref<HintsModel> mHintsModel;
    bool mSubscribed = false;
};

}  // namespace vorlix
