/*
 * Installs the platform services into an Engine and checks which concrete ones a run ends up with.
 * InstallPlatformServices takes a ServiceConfig and a ServiceSetup that is moved in, and returns
 * plain pointers; the tests compare these with what GetSystem finds in the engine under each
 * interface. The setup's flags choose between a player's services and the demo's, and between the
 * real share sheet and the scripted one. Services put into the setup replace the usual ones, and a
 * URL in the configuration selects the online game services.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/backends/sdl/SdlShareSheet.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/analytics/FileAnalytics.h"
#include "platform/services/analytics/RecordedAnalytics.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/games/LocalGameServices.h"
#include "platform/services/games/OnlineGameServices.h"
#include "platform/services/games/WinProofs.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "platform/services/share/ScreenCapture.h"
#include "platform/services/share/ShareSheet.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

// What each kind of run is given: the window, a headless session, the demo.
TEST(PlatformServicesTest, EachRunGetsItsServicesAndTheEngineHoldsThem) {
    // The two flags in the middle are given to the setup; scriptedSheet is the result expected
    // from them.
    struct Case {
        const char* run;
        bool player;
        bool headless;
        bool scriptedSheet;
    };
    const Case cases[] = {
        {"window", true, false, false},
        {"headless", true, true, true},
        {"demo", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        LogCapture quiet;
        // Declared before the engine and so destroyed after it: the folder is still there while
        // the engine shuts down.
        testing::TempFolder folder("assembly");
        Engine engine;
        ServiceConfig config;
        config.cloudFolder = "shared";
        ServiceSetup setup;
        setup.dataDir = folder.path();
        setup.player = c.player;
        setup.headless = c.headless;
        const PlatformServices services = InstallPlatformServices(engine, config, std::move(setup));

        EXPECT_EQ(engine.GetSystem<ServiceConfig>(), services.config);
        EXPECT_EQ(services.config->cloudFolder, "shared");
        EXPECT_EQ(engine.GetSystem<RemoteConfigService>(), services.remote);
        EXPECT_EQ(engine.GetSystem<ScreenCapture>(), services.capture);
        EXPECT_NE(services.capture, nullptr);
        // dynamic_cast gives null for another type as well as for a null pointer. Together with
        // the next check, this shows that the sheet exists and is of the expected kind.
        EXPECT_EQ(dynamic_cast<ScriptedShareSheet*>(services.shareSheet) != nullptr,
                  c.scriptedSheet);
        EXPECT_EQ(dynamic_cast<SdlShareSheet*>(services.shareSheet) != nullptr, !c.scriptedSheet);
        // The demo's wins never reach the player's analytics, leaderboard or cloud copy.
        EXPECT_EQ(engine.GetSystem<Analytics>() != nullptr, c.player);
        EXPECT_EQ(engine.GetSystem<GameServices>() != nullptr, c.player);
        if (c.player) {
            EXPECT_NE(dynamic_cast<FileAnalytics*>(services.analytics), nullptr);
            // Asserted, not just expected, because the next lines dereference it.
            ASSERT_NE(services.games, nullptr);
            EXPECT_EQ(services.games->settings().dataDir, folder.path());
            // The relative name "shared" from the configuration is resolved below the data folder.
            EXPECT_EQ(services.games->settings().cloudDir, folder.path() / "shared");
        }
    }
}

TEST(PlatformServicesTest, StandInsTakeThePlaceOfTheRealOnesAndTheGameServicesMayStayOut) {
    Engine engine;
    ServiceSetup setup;
    auto analytics = std::make_unique<RecordedAnalytics>();
    // Taken before the move, since the unique_ptr is null afterwards; it serves to recognise the
    // same object in the engine.
    RecordedAnalytics* recorded = analytics.get();
    setup.analytics = std::move(analytics);
    setup.remoteSource = std::make_unique<FixedDocumentSource>(R"({"greeting": "hello"})");
    setup.gameServices = false;
    const PlatformServices services =
        InstallPlatformServices(engine, ServiceConfig(), std::move(setup));
    EXPECT_EQ(services.analytics, recorded);
    EXPECT_EQ(engine.GetSystem<Analytics>(), recorded);
    EXPECT_EQ(services.games, nullptr);
    EXPECT_EQ(engine.GetSystem<GameServices>(), nullptr);
    // The order matters: the fetch runs in the background, WaitIdle lets it finish, and activation
    // puts the fetched values into use. Only then does GetValue return the document's greeting.
    services.remote->FetchAsync();
    services.remote->WaitIdle();
    EXPECT_TRUE(services.remote->ActivateAsync().get());
    EXPECT_EQ(services.remote->GetValue("greeting").AsString(), "hello");
}

// A server named in the configuration makes the game services the online ones, which also
// take the proofs of wins; without one there is nobody to take them.
TEST(PlatformServicesTest, AServicesUrlChoosesTheOnlineServicesInPlaceOfTheLocalOnes) {
    // The empty URL stands for a configuration that names no server.
    for (const std::string url : {"", "http://127.0.0.1:9"}) {
        SCOPED_TRACE(url);
        LogCapture quiet;
        testing::TempFolder folder("assembly-online");
        Engine engine;
        ServiceConfig config;
        config.servicesUrl = url;
        ServiceSetup setup;
        setup.dataDir = folder.path();
        const PlatformServices services = InstallPlatformServices(engine, config, std::move(setup));
        EXPECT_EQ(services.online != nullptr, !url.empty());
        EXPECT_EQ(services.games != nullptr, url.empty());
        // services.games and services.online are separate pointers of which one is set, while the
        // engine offers either kind under the common GameServices interface.
        EXPECT_NE(engine.GetSystem<GameServices>(), nullptr);
        EXPECT_EQ(engine.GetSystem<WinProofs>() != nullptr, !url.empty());
        // Null on the pass with the empty URL, where there are no online settings to look at.
        if (services.online != nullptr) {
            EXPECT_EQ(services.online->settings().url, url);
            EXPECT_EQ(services.online->settings().dataDir, folder.path());
        }
    }
}

}  // namespace
}  // namespace vorlix
