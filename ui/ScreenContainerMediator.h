#pragma once

#include <functional>

#include "board/GameplayScreenFactory.h"
#include "flow/GameflowController.h"
#include "platform/engine/Mediator.h"
#include "platform/engine/Ref.h"
#include "ui/ScreenContainer.h"
#include "screen/ScreenView.h"

namespace vorlix {

// Turns every gameplay request of the flow controller into a new board screen, built by the
// board screen factory and swapped in by the container on its object. Requests that come
// during a swap are dropped unbuilt.
class ScreenContainerMediator : public Mediator<ScreenContainer> {
public:
    // Builds the board screen of a level; none when it cannot.
    using ScreenBuilder = std::function<ScreenView*(GameplayModel&)>;

    ScreenContainerMediator() = default;
    ScreenContainerMediator(const ScreenContainerMediator& other);

    // Makes the screens in place of the board screen factory (tests, other kinds of screen).
    void setScreenBuilder(ScreenBuilder builder) { mScreenBuilder = std::move(builder); }

    // The factory fetched when the mediator was created.
    GameplayScreenFactory* gameplayScreenFactory() const { return mGameplayScreenFactory.get(); }

    // Handler of GameflowController::OnGameplayRequest.
    void OnGameplayRequest(GameplayModel& model);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    ScreenView* BuildScreen(GameplayModel& model);

    ScreenBuilder mScreenBuilder;
    Ref<GameplayScreenFactory> mGameplayScreenFactory;
    Ref<GameflowController> mGameflowController;
};

}  // namespace vorlix
