// The remote configuration's cycle in the gameplay scene: a fetch on the first frame and then
// every ten minutes of real time, an activation at every gameplay request, and typed reads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/engine/Clock.h"
#include "services/RemoteConfig.h"
#include "services/RemoteConfigController.h"
#include "tests/services/GameServicesFixture.h"

namespace vorlix {
namespace {

using testing::GameServicesTest;
using RemoteConfigTest = GameServicesTest;

TEST_F(RemoteConfigTest, AFetchedValueWaitsForTheNextGameplayRequest) {
    // The first frame's fetch is still on its way when the first level's request activates.
    mDocument->setHeld(true);
    Start();
    mDocument->setHeld(false);
    mRemote->WaitIdle();
    EXPECT_EQ(mRemote->fetchSuccessCount(), 1);
    EXPECT_EQ(RemoteConfig::GetString("greeting", "none"), "none");
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "[BI.RemoteConfig] : Async task returned False"));

    Run("tap 270 480\nwait 0.5\nclick RestartButton\nframes 1");
    mRemote->WaitIdle();
    EXPECT_EQ(RemoteConfig::GetString("greeting", "none"), "hello");
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "[BI.RemoteConfig] : Async task returned True"));
}

TEST_F(RemoteConfigTest, TwoWinsWithinTenMinutesActivateTwiceAndFetchOnce) {
    Start();
    mRemote->WaitIdle();
    const nlohmann::json started = State();
    EXPECT_EQ(started["services"]["fetches"], 1);
    EXPECT_EQ(started["services"]["activations"], 1);  // the first level's request

    Run("swipe up\nwait 1.2\ntap 270 480\nwait 1.5");
    Run("swipe up\nswipe right\nswipe up\nwait 1.2\ntap 270 480\nwait 1.5");
    mRemote->WaitIdle();
    const nlohmann::json after = State();
    EXPECT_EQ(after["level"], 3);
    EXPECT_EQ(after["services"]["fetches"], 1);
    EXPECT_EQ(after["services"]["activations"], 3);
}

TEST_F(RemoteConfigTest, AFailedFetchLeavesTheDefaults) {
    mDocument->setFailure("no network");
    Start();
    Run("tap 270 480\nwait 0.5\nclick RestartButton\nframes 1");
    mRemote->WaitIdle();
    EXPECT_EQ(RemoteConfig::GetString("greeting", "none"), "none");
    EXPECT_TRUE(RemoteConfig::GetBool("greeting", true));
    EXPECT_EQ(State()["services"]["fetches"], 1);
}

// Real time, not game time, and a fetch only once more than FETCH_DELAY has passed.
TEST(RemoteConfigControllerTest, FetchesOnTheFirstFrameAndThenEveryTenMinutes) {
    LogCapture log;
    Engine engine;
    auto clock = std::make_unique<ManualClock>();
    ManualClock& now = *clock;
    engine.setClock(std::move(clock));
    auto& remote = engine.AddSystem(
        std::make_unique<RemoteConfigService>(std::make_unique<FixedDocumentSource>()));
    engine.CreateObject("RemoteConfigController").AddComponent<RemoteConfigController>();
    const auto frameAt = [&](double seconds) {
        now.Set(seconds);
        engine.RunFrame(0.0);  // game time stands still
    };
    frameAt(0.0);
    EXPECT_EQ(remote.fetchCount(), 0);  // no real time has passed yet
    frameAt(0.02);
    EXPECT_EQ(remote.fetchCount(), 1);
    frameAt(600.02);
    EXPECT_EQ(remote.fetchCount(), 1);
    frameAt(600.1);
    EXPECT_EQ(remote.fetchCount(), 2);
    frameAt(1000.0);
    EXPECT_EQ(remote.fetchCount(), 2);
}

TEST(RemoteConfigGettersTest, DefaultsUnlessTheServiceHasAValueConvertedAndNarrowed) {
    LogCapture log;
    Engine engine;
    EXPECT_EQ(RemoteConfig::GetInt("missing", 4), 4);  // no service at all
    auto& remote = engine.AddSystem(
        std::make_unique<RemoteConfigService>(std::make_unique<FixedDocumentSource>(
            R"({"big": 4294967301, "ratio": 0.1, "on": "yes"})")));
    EXPECT_EQ(RemoteConfig::GetLong("big", 9), 9);
    remote.SetDefaults({{"speed", "2.5"}});
    EXPECT_DOUBLE_EQ(RemoteConfig::GetDouble("speed", 1.0), 2.5);

    int changes = 0;
    RemoteConfig::OnChange.Add(EventToken{&changes}, [&changes] { ++changes; });
    RemoteConfig::Fetch();
    remote.WaitIdle();
    RemoteConfig::ActivateFetched();
    remote.WaitIdle();
    RemoteConfig::ActivateFetched();  // nothing new: raises nothing
    remote.WaitIdle();
    RemoteConfig::OnChange.Remove(EventToken{&changes});
    EXPECT_EQ(changes, 1);

    EXPECT_EQ(RemoteConfig::GetLong("big", 9), 4294967301);
    EXPECT_EQ(RemoteConfig::GetInt("big", 9), 5);  // the low 32 bits
    EXPECT_FLOAT_EQ(RemoteConfig::GetFloat("ratio", 1.0f), 0.1f);
    EXPECT_TRUE(RemoteConfig::GetBool("on", false));
    EXPECT_EQ(RemoteConfig::GetString("missing", "x"), "x");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[BI.RemoteConfig] Fetch()"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[BI.RemoteConfig] ActivateFetched()"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[BI.RemoteConfig] : Async task started"));
}

}  // namespace
}  // namespace vorlix
