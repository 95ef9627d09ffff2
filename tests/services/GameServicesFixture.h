#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Direction.h"
#include "core/Gameplay.h"
#include "platform/base/Log.h"
#include "platform/storage/Paths.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/services/analytics/RecordedAnalytics.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/services/share/ShareSheet.h"
#include "tests/platform/TempFolder.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix::testing {

// Logs captured from before the engine is made until after it is gone: the remote
// configuration's workers may log until the engine has joined them.
struct CapturedLog {
    LogCapture mLog;
};

// The real gameplay scene in a headless session drawing offscreen, with the test versions of
// the analytics, the remote configuration's source and the share sheet, the real capture, and
// no game services.
class GameServicesTest : protected CapturedLog, public GameplaySessionTest {
protected:
    GameServicesTest() : GameplaySessionTest(SdlRenderer::Offscreen(540, 960)) {
        Paths::SetCacheDir(mCache.path());
        ServiceConfig config;
        config.shareLink = "https://vorlix.example.org/play";
        ServiceSetup setup;
        setup.headless = true;
        setup.gameServices = false;
        auto analytics = std::make_unique<RecordedAnalytics>();
        mAnalytics = analytics.get();
        setup.analytics = std::move(analytics);
        // The player has agreed to data use: the analytics services record.
        mEngine.prefs().SetInt("ads-consent", 1);
        auto document = std::make_unique<FixedDocumentSource>(R"({"greeting": "hello"})");
        mDocument = document.get();
        setup.remoteSource = std::move(document);
        const PlatformServices services =
            InstallPlatformServices(mEngine, std::move(config), std::move(setup));
        mRemote = services.remote;
        mSheet = static_cast<ScriptedShareSheet*>(services.shareSheet);
    }
    ~GameServicesTest() override { Paths::SetCacheDir({}); }

    // Swipes the level in play's recorded solution.
    void PlaySolution() {
        const auto* solution = Gameplay::model() ? Gameplay::model()->solution() : nullptr;
        ASSERT_NE(solution, nullptr);
        std::string script;
        for (const Coords& move : *solution) {
            script += "swipe " + std::string(DirectionName(move)) + "\n";
        }
        Run(script);
    }

    // The engine analytics' events as "name value1" (or the name alone).
    std::vector<std::string> EngineEvents() const {
        std::vector<std::string> events;
        for (const auto& record : mAnalytics->Records(AnalyticsChannel::Engine)) {
            std::string event = record.event;
            for (const auto& [name, value] : record.params) {
                if (name == "value1") {
                    event += " " + std::to_string(std::get<std::int64_t>(value));
                }
            }
            events.push_back(event);
        }
        return events;
    }

    TempFolder mCache{"services-cache"};
    RecordedAnalytics* mAnalytics = nullptr;
    FixedDocumentSource* mDocument = nullptr;
    RemoteConfigService* mRemote = nullptr;
    ScriptedShareSheet* mSheet = nullptr;
};

}  // namespace vorlix::testing
