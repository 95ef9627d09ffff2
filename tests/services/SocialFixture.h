#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/Gameplay.h"
#include "tests/platform/device/ScriptedDialogs.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/services/games/ScriptedGameServices.h"
#include "services/SaveGameMediator.h"
#include "services/SaveGameService.h"
#include "services/SocialMediator.h"
#include "services/SocialService.h"

namespace vorlix::testing {

// A memory-only engine with scripted game services and dialogs, and a scene holding the
// sign-in service with its mediator and the cloud save (service and mediator), as the gameplay
// scene has them.
class GameServicesFixture : public ::testing::Test {
protected:
    GameServicesFixture() {
        Gameplay::setModel(nullptr);
        services = &engine.AddSystem(std::make_unique<ScriptedGameServices>());
        dialogs = &engine.AddSystem(std::make_unique<ScriptedDialogs>());
    }
    ~GameServicesFixture() override { Gameplay::setModel(nullptr); }

    void Load() {
        engine.RegisterScene("Services", [](Scene& scene) {
            scene.CreateObject("SocialService").AddComponent<SocialService>();
            scene.CreateObject("SocialMediator").AddComponent<SocialMediator>();
            scene.CreateObject("SaveGameService").AddComponent<SaveGameService>();
            scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
        });
        engine.LoadScene("Services");
        social = &SocialService::Instance();
    }

    // Runs frames until the services have nothing left to answer (at most `limit`).
    void Settle(int limit = 10) {
        for (int i = 0; i < limit; ++i) {
            runner.RunFrame();
        }
    }

    void SignIn() {
        social->Authenticate();
        Settle();
        ASSERT_TRUE(social->authenticated());
    }

    LogCapture log;
    Engine engine;
    HeadlessRunner runner{engine};
    ScriptedGameServices* services = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    SocialService* social = nullptr;
};

}  // namespace vorlix::testing
