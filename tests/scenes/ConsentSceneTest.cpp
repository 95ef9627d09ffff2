// The first start, played as a player would: the start-up scene, the consent screen's named
// controls clicked through a scripted session, the answer stored and reported, the game after.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "consent/ConsentScreen.h"
#include "consent/LocalizationManager.h"
#include "core/Gameplay.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "platform/services/analytics/RecordedAnalytics.h"
#include "platform/services/config/ServiceConfig.h"
#include "platform/ui/AnimationPlayer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameScenes.h"
#include "services/SFXController.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

using testing::SourceAssets;

class ConsentSceneTest : public ::testing::Test {
protected:
    ConsentSceneTest() {
        Gameplay::setModel(nullptr);
        LocalizationManager::Reset();
        mAnalytics = &mEngine.AddSystem(std::make_unique<RecordedAnalytics>());
        mSession.scripts().AddStateProvider(&ConsentScene::WriteState);
        mConfig = &mEngine.AddSystem(
            std::make_unique<ServiceConfig>(ServiceConfig::Load(SourceAssets(), {})));
    }
    ~ConsentSceneTest() override {
        LocalizationManager::Reset();
        Gameplay::setModel(nullptr);
    }

    void Start(const char* language = "en", const char* region = "en_US") {
        mEngine.GetSystem<HeadlessDevice>()->setLocale(language, region);
        GameScenes::Register(mEngine, SourceAssets());
        mEngine.LoadScene(GameScenes::FIRST_SCENE);
        Run("frames 1");
    }

    std::vector<nlohmann::json> Run(const std::string& source) {
        return testing::RunScript(mSession, mOut, source);
    }
    std::string SceneName() { return mEngine.activeScene().name(); }
    Text& TextOf(const std::string& name) {
        GameObject* object = mEngine.FindObject(name);
        EXPECT_NE(object, nullptr) << name;
        return *object->GetComponent<Text>();
    }

    std::ostringstream mOut;
    Engine mEngine;
    HeadlessSession mSession{mEngine, nullptr, HeadlessRunner::DEFAULT_FIXED_ELAPSED, mOut};
    ServiceConfig* mConfig = nullptr;
    RecordedAnalytics* mAnalytics = nullptr;
    // What reached the event analytics service.
    std::vector<AnalyticsRecord> Events() const { return mAnalytics->Records(AnalyticsChannel::Events); }
};

TEST_F(ConsentSceneTest, AcceptStoresReportsAndOpensTheGameAfterTheAnimation) {
    Start();
    const nlohmann::json asked = Run("state").at(0);
    EXPECT_EQ(asked["scene"], GameScenes::CONSENT);
    EXPECT_EQ(asked["consent"], (nlohmann::json{{"asked", false}, {"accepted", false},
                                                 {"language", "en"}}));
    EXPECT_EQ(TextOf("Caption").text(), "ACCEPT");

    Run("click AcceptButton\nclick AcceptButton");
    EXPECT_EQ(mEngine.prefs().GetInt(ConsentScreen::CONSENT_PREF_KEY, -1), 1);
    EXPECT_EQ(mEngine.prefs().GetInt(ConsentScreen::FIRST_BOOT_PREF_KEY, -1), 1);
    const std::vector<AnalyticsRecord> events = Events();
    ASSERT_EQ(events.size(), 1u) << "a second press does not answer again";
    EXPECT_EQ(events[0].event, "Privacy_Accepted");
    ASSERT_EQ(events[0].params.size(), 2u);
    EXPECT_EQ(events[0].params[0].first, "Date");
    const auto* date = std::get_if<std::string>(&events[0].params[0].second);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->size(), 19u) << *date;  // the local "YYYY-MM-DD HH:MM:SS"
    EXPECT_EQ(events[0].params[1], (std::pair<std::string, AnalyticsValue>{"Accepted", std::string("True")}));

    // The press and the scene change are DELAY apart.
    Run("wait 1.15");
    EXPECT_EQ(SceneName(), GameScenes::CONSENT);
    Run("wait 0.15");
    EXPECT_EQ(SceneName(), GameScenes::GAMEPLAY);
    // The popup is still there, on top, fading; then it goes.
    auto* popup = mEngine.FindObject("Card");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetComponent<AnimationPlayer>()->currentState(), ConsentScreen::HIDE);
    Run("wait 0.6");
    EXPECT_EQ(mEngine.FindObject("Popup"), nullptr);
    EXPECT_EQ(Run("state").at(0)["consent"]["accepted"], true);
}

// The game's sound effects are made while the card holds still and taken by the game; at a
// frame rate so low that the game comes first, it makes them itself and none are made after.
TEST_F(ConsentSceneTest, TheGamesEffectsAreMadeAheadOnlyWhileTheGameIsStillToCome) {
    const auto madeAheadBeforeTheGame = [this](double frame) {
        mSession.runner().setFixedElapsed(frame);
        Run("click AcceptButton");
        bool madeAhead = false;
        for (int i = 0; i < 600 && SceneName() != GameScenes::GAMEPLAY; ++i) {
            Run("frames 1");
            madeAhead = madeAhead || SFXController::HasClipsAhead();
        }
        EXPECT_EQ(SceneName(), GameScenes::GAMEPLAY);
        Run("wait 3");
        EXPECT_FALSE(SFXController::HasClipsAhead()) << "nothing is left made for no one";
        return madeAhead;
    };
    Start();
    EXPECT_TRUE(madeAheadBeforeTheGame(1.0 / 60)) << "made while the card held still";
    // A new first start: the answer forgotten, the start-up scene again.
    mEngine.prefs().DeleteAll();
    mEngine.LoadScene(GameScenes::FIRST_SCENE);
    Run("frames 1");
    ASSERT_EQ(SceneName(), GameScenes::CONSENT);
    EXPECT_FALSE(madeAheadBeforeTheGame(1.0 / 20)) << "the game came first and made its own";
}

// A refusal is stored, not reported: the game opens at once and nothing reaches any
// analytics service, the consent event included; the automatic sign-in is off.
TEST_F(ConsentSceneTest, RejectStoresWithoutReportingAndOpensTheGameAtOnce) {
    Start();
    Run("click RejectButton");
    EXPECT_EQ(SceneName(), GameScenes::GAMEPLAY);
    EXPECT_EQ(mEngine.prefs().GetInt(ConsentScreen::CONSENT_PREF_KEY, -1), 0);
    EXPECT_EQ(mEngine.prefs().GetInt(ConsentScreen::FIRST_BOOT_PREF_KEY, -1), 1);
    EXPECT_EQ(mEngine.prefs().GetInt("autoAuthenticate", -1), 0);
    Run("wait 1.5");
    EXPECT_TRUE(mAnalytics->entries().empty());
    EXPECT_EQ(Run("state").at(0)["consent"],
              (nlohmann::json{{"asked", true}, {"accepted", false}, {"language", "en"}}));
}

// Nothing is focused at first, so Enter answers nothing; Tab walks the links and buttons
// with a visible mark, and Enter presses the one it marks.
TEST_F(ConsentSceneTest, TabMovesAVisibleFocusAndEnterPressesTheFocusedControl) {
    Start();
    auto* screen = mEngine.FindObjectOfType<ConsentScreen>();
    GameObject* mark = mEngine.FindObject("Focus");
    ASSERT_NE(mark, nullptr);
    Run("key enter\nframes 1");
    EXPECT_FALSE(screen->answered());
    EXPECT_EQ(screen->focused(), -1);
    EXPECT_FALSE(mark->activeSelf());

    const char* order[] = {"TermsLink", "PrivacyLink", "AcceptButton", "RejectButton", "TermsLink"};
    for (const char* name : order) {
        Run("key tab\nframes 1");
        ASSERT_TRUE(mark->activeSelf()) << name;
        const Rect target = mEngine.FindObject(name)->GetComponent<RectTransform>()->screenRect();
        const Rect framed = mark->GetComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(framed.x + framed.width / 2, target.x + target.width / 2, 1.0f) << name;
        EXPECT_NEAR(framed.y + framed.height / 2, target.y + target.height / 2, 1.0f) << name;
        EXPECT_GT(framed.width, target.width) << name;
    }
    Run("key tab\nkey tab\nkey tab\nframes 1");  // three on in one frame: decline
    EXPECT_EQ(screen->focused(), 3);
    Run("key enter\nframes 1");
    EXPECT_TRUE(screen->answered() || SceneName() == GameScenes::GAMEPLAY);
    EXPECT_EQ(mEngine.prefs().GetInt(ConsentScreen::CONSENT_PREF_KEY, -1), 0);
}

TEST_F(ConsentSceneTest, AnAnsweredConsentGoesStraightToTheGameWhateverTheAnswer) {
    for (int answer : {0, 1}) {
        mEngine.prefs().SetInt(ConsentScreen::CONSENT_PREF_KEY, answer);
        Start();
        EXPECT_EQ(SceneName(), GameScenes::GAMEPLAY) << answer;
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(ConsentSceneTest, TheLinksOpenTheConfiguredPages) {
    Start();
    Run("click TermsLink\nclick PrivacyLink");
    const auto& opened = mEngine.GetSystem<HeadlessDevice>()->openedURLs();
    EXPECT_EQ(opened, (std::vector<std::string>{mConfig->termsUrl, mConfig->privacyUrl}));
    EXPECT_FALSE(mConfig->termsUrl.empty());
    EXPECT_EQ(SceneName(), GameScenes::CONSENT) << "reading the terms answers nothing";
    EXPECT_TRUE(Events().empty());
}

TEST_F(ConsentSceneTest, EachLanguageHasItsLayout) {
    Start();
    // Each underline runs along its text as laid out, in every script.
    const auto line = [this](const char* link) {
        return mEngine.FindObject(link)->FindChild("Line")->GetComponent<RectTransform>();
    };
    const auto expectAlongText = [&](const char* link, const char* language) {
        Text& text = *mEngine.FindObject(link)->GetComponent<Text>();
        const TextLayout& layout = text.layout();
        ASSERT_FALSE(layout.lines.empty()) << link << " " << language;
        const float scale = mEngine.FindObject(link)->GetComponent<RectTransform>()->canvas()->scaleFactor();
        EXPECT_NEAR(line(link)->sizeDelta().x, layout.lines.back().width / scale, 0.5f)
            << link << " " << language;
        EXPECT_GT(line(link)->sizeDelta().x, 40.0f) << link << " " << language;
        EXPECT_FLOAT_EQ(line(link)->sizeDelta().y, 4.0f);
    };
    Run("frames 1");
    for (const char* link : {"TermsLink", "PrivacyLink", "RejectButton"}) {
        expectAlongText(link, "en");
    }
    EXPECT_EQ(TextOf("Caption").alignment(), TextAnchor::MiddleCenter);

    // Hindi: its faces and spacing; the caption stays centred on its button.
    auto* screen = mEngine.FindObjectOfType<ConsentScreen>();
    screen->setLanguage(SupportedLanguages::hi);
    screen->ForceTestLanguage();
    EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), "hi");
    EXPECT_EQ(TextOf("Caption").alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(TextOf("Caption").font(), ConsentScene::HINDI_LIGHT);
    EXPECT_EQ(TextOf("Subtext").font(), ConsentScene::HINDI_REGULAR);
    EXPECT_FLOAT_EQ(TextOf("Subtext").lineSpacing(), 1.3f);
    for (const SupportedLanguages language :
         {SupportedLanguages::de, SupportedLanguages::ru, SupportedLanguages::ja,
          SupportedLanguages::ar, SupportedLanguages::hi}) {
        screen->setLanguage(language);
        screen->ForceTestLanguage();
        Run("frames 1");
        for (const char* link : {"TermsLink", "PrivacyLink", "RejectButton"}) {
            expectAlongText(link, LanguageName(language).data());
        }
    }
    // Arabic: a bold title over a regular body.
    screen->setLanguage(SupportedLanguages::ar);
    screen->ForceTestLanguage();
    EXPECT_EQ(TextOf("Title").font(), ConsentScene::ARAB_BOLD);
    EXPECT_EQ(TextOf("Subtext").font(), ConsentScene::ARAB_REGULAR);

    // Turkish capitals follow Turkish rules; back in English the scene's own look returns.
    screen->setLanguage(SupportedLanguages::tr);
    screen->ForceTestLanguage();
    EXPECT_EQ(TextOf("Caption").text(), "KABUL ET");
    EXPECT_EQ(TextOf("Caption").alignment(), TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(TextOf("Subtext").lineSpacing(), 1.15f);
}

TEST_F(ConsentSceneTest, TheDeviceLanguageChoosesTheScreensLanguage) {
    Start("pt", "pt_BR");
    EXPECT_EQ(Run("state").at(0)["consent"]["language"], "pt_BR");
    EXPECT_EQ(TextOf("Caption").text(), "ACEITAR");
    EXPECT_EQ(TextOf("Title").text(), "Termos de Serviço");
}

}  // namespace
}  // namespace vorlix
