/*
 * Connects the flow controller's gameplay requests to the container on the same object. OnCreated
 * subscribes, and each request then runs through OnGameplayRequest: find the container, check that
 * it is free, build the screen, hand it over. If any step fails, the request ends there and is not
 * queued for later.
 */
#include "ui/ScreenContainerMediator.h"

#include <string>

#include "core/GameplayModel.h"
#include "flow/GameflowController.h"
#include "platform/base/Log.h"
#include "screen/ScreenView.h"

namespace vorlix {

// A copy builds with the same builder but subscribes for itself when it is created.
ScreenContainerMediator::ScreenContainerMediator(const ScreenContainerMediator& other)
    : Mediator<ScreenContainer>(other), mScreenBuilder(other.mScreenBuilder) {}

void ScreenContainerMediator::OnCreated() {
    mGameplayScreenFactory = &GameplayScreenFactory::Instance();
    // Subscribed once for the life of the scene, not per activation.
    GameflowController& controller = GameflowController::Instance();
    mGameflowController = &controller;
    controller.OnGameplayRequest.Add(this, &ScreenContainerMediator::OnGameplayRequest);
}

void ScreenContainerMediator::OnDestroyed() {
    if (GameflowController* controller = mGameflowController.get()) {
        controller->OnGameplayRequest.Remove(this, &ScreenContainerMediator::OnGameplayRequest);
    }
}

void ScreenContainerMediator::OnGameplayRequest(GameplayModel& model) {
    ScreenContainer* container = Target();
    if (container == nullptr) {
        Log::Error("ScreenContainerMediator: no ScreenContainer on " + gameObject().name());
        return;
    }
    // Checked before building, because ShowScreen destroys a screen it gets during a swap and the
    // work of building it would be lost.
    if (container->isAnimating()) {
        return;
    }
    if (ScreenView* screen = BuildScreen(model)) {
        container->ShowScreen(*screen);
    } else {
        Log::Error("ScreenContainerMediator: no screen was built for level " +
                   std::to_string(model.levelID()));
    }
}

ScreenView* ScreenContainerMediator::BuildScreen(GameplayModel& model) {
    // A set builder replaces the factory entirely: when it returns none, the factory is not tried
    // and the caller logs the error.
    if (mScreenBuilder) {
        return mScreenBuilder(model);
    }
    if (GameplayScreenFactory* factory = mGameplayScreenFactory.get()) {
        return factory->CreateGameplayScreen(model);
    }
    return nullptr;
}

}  // namespace vorlix
