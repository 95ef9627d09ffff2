/*
 * Drives the sign-in service against scripted game services and dialogs, and records the events it
 * raises as short strings, so a test can compare both what was raised and in which order. A
 * request only gets its answer once frames run, so a check placed before Settle sees the state
 * while the request is still pending. Besides the events, the tests read the log, the stored
 * automatic sign-in flag and the open dialog. The last test leaves the fixture aside and builds an
 * engine with no game services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/PlayerPrefsService.h"
#include "tests/services/SocialFixture.h"

namespace vorlix {
namespace {

class SocialServiceTest : public testing::GameServicesFixture {
protected:
    // Load has to come first: it creates the scene and sets the social pointer, which is null
    // until then. The success entry notes whether the leaderboard is open at the moment the event
    // runs, which lets a test tell what happens during the event from what happens after it.
    SocialServiceTest() {
        Load();
        social->OnAuthenticateSuccess.Add(EventToken{this}, [this] {
            events.push_back(std::string("success, leaderboard ") +
                             (services->leaderboardOpen() ? "open" : "closed"));
        });
        social->OnSignOut.Add(EventToken{this}, [this] { events.push_back("signed out"); });
        // Every reason other than a failed authentication is recorded as a failed report.
        social->OnError.Add(EventToken{this}, [this](SocialErrorReason reason) {
            events.push_back(reason == SocialErrorReason::authenticationFailed ? "sign-in failed"
                                                                               : "report failed");
        });
    }

    std::vector<std::string> events;
};

TEST_F(SocialServiceTest, ASignInAnswersInALaterFrameAndIsRememberedForTheNextStart) {
    // Starting from 0 means the 1 read further down can only have been written by the sign-in.
    engine.prefs().SetInt("autoAuthenticate", 0);
    social->Authenticate();
    EXPECT_TRUE(events.empty());  // never inside the call
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.Authenticate(), authenticated: False"));
    Settle();
    EXPECT_EQ(events, (std::vector<std::string>{"success, leaderboard closed"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.OnAuthenticate(True), authenticated: True"));
    EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate"), 1);
    EXPECT_TRUE(services->configuration().savedGames);

    // Signed in already: logged, nothing asked, nothing raised.
    social->Authenticate();
    Settle();
    // Still one request after two calls: the second Authenticate did not reach the game services.
    EXPECT_EQ(services->signInRequests(), 1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.Authenticate(), authenticated: True"));
}

TEST_F(SocialServiceTest, AFailedSignInShowsTheAlertAndLeavesTheAutomaticSignInAsItWas) {
    services->setSignInSucceeds(false);
    // Both stored values are tried, since a failure that always wrote 0 or always wrote 1 would
    // pass with one of them.
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        engine.prefs().SetInt("autoAuthenticate", stored);
        events.clear();
        social->Authenticate();
        Settle();
        EXPECT_EQ(events, (std::vector<std::string>{"sign-in failed"}));
        EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate"), stored);
        ASSERT_NE(dialogs->current(), nullptr);
        EXPECT_EQ(dialogs->current()->title, "Oops...");
        EXPECT_EQ(dialogs->current()->message,
                  "There is a problem with authentication :(. Check internet connection and try "
                  "again later.");
        ASSERT_EQ(dialogs->current()->buttons.size(), 1u);
        // Closing the alert also prepares the second round: with no dialog left over, the non-null
        // check there proves that a new one was shown.
        EXPECT_TRUE(dialogs->Press("Ok"));
        EXPECT_EQ(dialogs->current(), nullptr);
    }
}

// There is no call to Authenticate here: asking for the leaderboard while signed out starts the
// sign-in by itself.
TEST_F(SocialServiceTest, TheLeaderboardAskedForWhileSignedOutOpensRightAfterASuccessfulSignIn) {
    social->ShowLeaderboardUI();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.ShowLeaderboardUI(), authenticated: False"));
    EXPECT_FALSE(services->leaderboardOpen());
    Settle();
    // Closed while the success event runs, open right after it.
    EXPECT_EQ(events, (std::vector<std::string>{"success, leaderboard closed"}));
    EXPECT_TRUE(services->leaderboardOpen());
}

TEST_F(SocialServiceTest, AFailedSignInForgetsTheLeaderboardRequest) {
    services->setSignInSucceeds(false);
    social->ShowLeaderboardUI();
    Settle();
    EXPECT_EQ(events, (std::vector<std::string>{"sign-in failed"}));
    // The second sign-in succeeds, so a request still remembered from the failed one would open
    // the leaderboard now.
    services->setSignInSucceeds(true);
    social->Authenticate();
    Settle();
    EXPECT_TRUE(social->authenticated());
    EXPECT_FALSE(services->leaderboardOpen());
}

TEST_F(SocialServiceTest, OnlyASignOutWhileSignedInRaisesItsEventAndClearsTheAutomaticSignIn) {
    engine.prefs().SetInt("autoAuthenticate", 1);
    // Signed out at this point, so the call must change nothing: no event, and the stored 1 stays.
    social->SignOutPlayGames();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate"), 1);

    SignIn();
    social->SignOutPlayGames();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.SignOutPlayGames()"));
    EXPECT_FALSE(social->authenticated());
    // Only the last entry is compared because SignIn has already recorded a success before it.
    EXPECT_EQ(events.back(), "signed out");
    EXPECT_EQ(engine.prefs().GetInt("autoAuthenticate"), 0);
}

TEST_F(SocialServiceTest, ScoresAreReportedOnlyWhileSignedInAndAFailureShowsNothing) {
    social->ReportScore(4);
    Settle();
    EXPECT_TRUE(services->reports().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.ReportScore(), authenticated: False"));

    SignIn();  // the cloud save reports once at sign-in
    // Counted after the sign-in, so that the report made there is not mistaken for the one under
    // test.
    const std::size_t before = services->reports().size();
    social->ReportScore(4);
    Settle();
    ASSERT_EQ(services->reports().size(), before + 1);
    EXPECT_EQ(services->reports().back().score, 4);
    EXPECT_EQ(services->reports().back().leaderboardId, "");  // no configuration here
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.OnReportScore(True), authenticated: True"));

    services->setReportSucceeds(false);
    social->ReportScore(5);
    Settle();
    EXPECT_EQ(events.back(), "report failed");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "SocialService.OnReportScore(False), authenticated: True"));
    // Unlike a failed sign-in, a failed report raises the error event without opening an alert.
    EXPECT_EQ(dialogs->current(), nullptr);
}

// The scene holds the service alone, with neither game services nor dialogs added to the engine.
// Both requests must then end quietly, without an error event.
TEST(SocialServiceWithoutPlatformTest, NobodySignsInAndNothingFails) {
    LogCapture log;
    Engine engine;
    HeadlessRunner runner{engine};
    engine.RegisterScene("S", [](Scene& scene) {
        scene.CreateObject("SocialService").AddComponent<SocialService>();
    });
    engine.LoadScene("S");
    bool raised = false;
    SocialService::Instance().OnError.Add([&raised](SocialErrorReason) { raised = true; });
    SocialService::Instance().Authenticate();
    SocialService::Instance().ShowLeaderboardUI();
    runner.RunFrame();
    EXPECT_FALSE(SocialService::Instance().authenticated());
    EXPECT_FALSE(raised);
}

}  // namespace
}  // namespace vorlix
