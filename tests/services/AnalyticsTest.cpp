// The game's analytics: the engine events of the game flow and the HUD, the event analytics'
// parameter typing through Numbers, and the attribution sink with its tokens.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/services/analytics/Analytics.h"
#include "services/AttributionNumbers.h"
#include "services/DataConsent.h"
#include "services/EventNumbers.h"
#include "services/Numbers.h"
#include "tests/services/GameServicesFixture.h"

namespace vorlix {
namespace {

using testing::GameServicesTest;
using AnalyticsTest = GameServicesTest;

// The whole cycle is checked on one level: load 12, win it, tap on, and load 13, with the event
// list compared at each stage.
TEST_F(AnalyticsTest, AWinReportsTheLevelAndTheNextScreenTheNextLevel) {
    Start({{"currentLevel", 12}, {"savedLevel", 12}});
    // The searched level may take some frames more.
    for (int i = 0; i < 600 && (!Gameplay::model() || State()["animating"] == true); ++i) {
        // The loop runs frame by frame until a model exists and its entry animation is over. The
        // limit of 600 frames turns a level that never comes into a failed check instead of an
        // endless test.
        Run("frames 1");
    }
    ASSERT_EQ(State()["level"], 12);
    EXPECT_EQ(EngineEvents(),
              (std::vector<std::string>{"gameflow.appLoaded", "gameflow.levelLoaded 12"}));
    // Cleared here so that the later comparisons see only what the win and the next load report.
    mAnalytics->Clear();

    // PlaySolution turns the level's recorded solution into one script of swipes. It needs a model
    // whose solution is set, so the level must already be in play.
    PlaySolution();
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{"gameflow.levelCompleted 12"});
    // The wait gives the win time to be shown, and the tap in the middle of the 540 by 960 screen
    // asks for the next level.
    Run("wait 1.2\ntap 270 480");
    for (int i = 0; i < 600 && State()["level"] != 13; ++i) {
        Run("frames 1");
    }
    // The list was not cleared after the win, so this checks the order too: the completion of 12
    // comes before the load of 13.
    EXPECT_EQ(EngineEvents(),
              (std::vector<std::string>{"gameflow.levelCompleted 12", "gameflow.levelLoaded 13"}));
}

TEST_F(AnalyticsTest, TheShareButtonReportsItsClick) {
    Start();
    // One swipe up solves the first level. Its load and completion events are cleared on the next
    // line, which leaves the click as the only event to compare.
    Run("swipe up\nwait 1.5");
    mAnalytics->Clear();
    Run("click ShareButton\nframes 2");
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{"ui.shareClick"});
}

// The consent screen's event: one sink for the process, each value typed by its text.
TEST_F(AnalyticsTest, EventNumbersTypesEachValueByItsText) {
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1798070400));
    Numbers::SendAnalyticsEvent("Privacy_Accepted", {{"Accepted", true}, {"Date", date}});
    EventNumbers* sink = Numbers::eventNumbers();
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(sink->gameObject().survivesSceneLoad());
    // Text becomes a number only when all of it reads as an ordinary one: "3.5" arrives as 3.5,
    // while "12 monkeys" and "nan" stay text. The integer 3 arrives as the floating-point 3.0.
    Numbers::SendAnalyticsEvent("Scores", {{"Score", std::string("3.5")},
                                           {"Count", 3},
                                           {"Ratio", 0.25},
                                           {"Name", std::string("12 monkeys")},
                                           {"Odd", std::string("nan")}});
    Numbers::SendAnalyticsEvent("Opened");
    // Three events have gone out by now and the sink is still the one the first of them left, so
    // later sends reuse it and add no second service.
    EXPECT_EQ(Numbers::eventNumbers(), sink);
    EXPECT_EQ(Numbers::numbersServices().size(), 1u);

    const auto records = mAnalytics->Records(AnalyticsChannel::Events);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].event, "Privacy_Accepted");
    // A bool travels as the text "True", and a time point as UTC text with milliseconds:
    // 1798070400 seconds after the epoch is midnight on 24 December 2026.
    EXPECT_EQ(records[0].params,
              (AnalyticsParams{{"Accepted", std::string("True")},
                               {"Date", std::string("2026-12-24T00:00:00.000Z")}}));
    EXPECT_EQ(records[1].params, (AnalyticsParams{{"Score", 3.5},
                                                  {"Count", 3.0},
                                                  {"Ratio", 0.25},
                                                  {"Name", std::string("12 monkeys")},
                                                  {"Odd", std::string("nan")}}));
    EXPECT_TRUE(records[2].params.empty());
}

// Without the player's agreement (refused, or never asked) none of the three services gets
// anything: not the game flow, not the share click, not an event, not attribution.
TEST_F(AnalyticsTest, WithoutConsentNoServiceRecordsAnything) {
    // The first pass stores a refusal as 0 and the second removes the key. The fixture has stored
    // an agreement, so leaving the preference alone would test neither case.
    for (const bool asked : {true, false}) {
        if (asked) {
            mEngine.prefs().SetInt(DataConsent::PREF_KEY, 0);
        } else {
            mEngine.prefs().DeleteKey(DataConsent::PREF_KEY);
        }
        Start();
        Run("swipe up\nwait 1.5\nclick ShareButton\nframes 2");
        Numbers::SendAnalyticsEvent("Privacy_Accepted", {{"Accepted", true}});
        auto* config = mEngine.GetSystem<ServiceConfig>();
        // An app token is set so that attribution stays silent for want of consent, not for want
        // of a token, which alone would also keep it from sending.
        config->attributionAppToken = "abcdef123456";
        AttributionNumbers::Start(mEngine);
        EXPECT_FALSE(mAnalytics->attributionStarted());
        // The entries are checked whole, not by channel, and the printed flag tells which of the
        // two passes failed.
        EXPECT_TRUE(mAnalytics->entries().empty()) << asked;
    }
}

// A refusal deletes what was recorded and stops recording at once; an acceptance starts it.
TEST_F(AnalyticsTest, AnAnswerAppliesAtOnce) {
    Start();
    // Something must have been recorded first, or the empty list after the refusal would prove
    // nothing about deletion.
    ASSERT_FALSE(mAnalytics->entries().empty());
    DataConsent::Answer(mEngine, false);
    EXPECT_TRUE(mAnalytics->entries().empty());
    EXPECT_FALSE(mEngine.prefs().HasKey("autoAuthenticate")) << "not a first answer";
    Run("swipe up\nwait 1.5");
    EXPECT_TRUE(mAnalytics->entries().empty());
    DataConsent::Answer(mEngine, true);
    // The level was won while recording was refused. Only the click made after the acceptance
    // appears, so what happened in between is not reported afterwards.
    Run("click ShareButton\nframes 2");
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{"ui.shareClick"});
}

class AttributionTest : public GameServicesTest {
protected:
    // The tokens go into the configuration before Start, because the running service takes its
    // event tokens from there.
    void StartWith(const std::string& appToken) {
        auto* config = mEngine.GetSystem<ServiceConfig>();
        config->attributionAppToken = appToken;
        config->attributionEventTokens = {{"game_start", "e7xtuk"}, {"stats_open", "vh4pkd"}};
        AttributionNumbers::Start(mEngine);
    }
    std::vector<AnalyticsRecord> Sent() const {
        return mAnalytics->Records(AnalyticsChannel::Attribution);
    }
};

TEST_F(AttributionTest, EventsGoOutUnderTheirTokensAndAMissingTokenIsLogged) {
    StartWith("abcdef123456");
    AttributionNumbers* numbers = AttributionNumbers::instance();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->EventTokens().at("stats_open"), "vh4pkd");
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "[AttributionNumbers] Init(): initialised"));

    numbers->SendEvent("game_start", {{"level", 3}, {"won", false}});
    // This name has no token in the configuration. The event is still sent, under its own name,
    // and an error is logged beside it.
    numbers->SendEvent("level_up", {});
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].event, "e7xtuk");
    // Callback parameters are text.
    EXPECT_EQ(Sent()[0].params,
              (AnalyticsParams{{"level", std::string("3")}, {"won", std::string("False")}}));
    EXPECT_EQ(Sent()[1].event, "level_up");
    EXPECT_TRUE(mLog.Contains(LogLevel::Error,
                              "[AttributionNumbers] SendEvent(): the event token for "
                              "\"level_up\" was not found; sending may fail"));

    // A second start of the same engine's service changes nothing.
    AttributionNumbers::Start(mEngine);
    EXPECT_EQ(AttributionNumbers::instance(), numbers);
}

TEST_F(AttributionTest, TheDeepLinkAndConversionCallbacksComeOnALaterFrame) {
    StartWith("abcdef123456");
    mAnalytics->DeliverDeferredDeepLink("vorlix://level/30");
    mAnalytics->DeliverConversionValue(7);
    // Both callbacks have been delivered, yet nothing is recorded until a frame runs.
    EXPECT_TRUE(Sent().empty());
    Run("frames 1");
    // Only the deep link becomes an event; the conversion value is just logged, so the count is
    // one and not two.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].event, "deepSourceLinkOpen");
    EXPECT_EQ(Sent()[0].params, (AnalyticsParams{{"url", std::string("vorlix://level/30")}}));
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Conversion value update reported!"));
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Conversion value: 7"));
}

TEST_F(AttributionTest, WithoutAnAppTokenNothingIsSent) {
    StartWith("");
    // The instance exists even while attribution is off, so a caller needs no check of its own
    // before sending; the event is dropped.
    AttributionNumbers::instance()->SendEvent("game_start", {});
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(mLog.Contains(
        LogLevel::Info, "Attribution is off: no app token is configured; its events are dropped"));
}

}  // namespace
}  // namespace vorlix
