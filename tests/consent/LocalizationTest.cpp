// The message tables, the choice of language and the label tables, over message files
// written for each case.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "consent/GDPR.h"
#include "consent/IdiomData.h"
#include "consent/LocalizationManager.h"
#include "consent/SupportedLanguages.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/text/TextLanguage.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty asset folder, a Resources system that reads from it and a headless
// device whose locale can be set. The language state is static, so it is reset both before a test
// and after it.
class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest() {
        LocalizationManager::Reset();
        // The folder name is the same for every test in this process, so anything left in it would
        // look like a table of the next test.
        fs::remove_all(mDir);
        fs::create_directories(mDir / "Localization");
        mEngine.AddSystem(std::make_unique<Resources>(mDir));
        mDevice = &mEngine.AddSystem(std::make_unique<HeadlessDevice>());
    }
    ~LocalizationTest() override {
        LocalizationManager::Reset();
        fs::remove_all(mDir);
    }

    // Takes the path without its extension, the way Resources names a text. Binary mode keeps
    // "\r\n" as written, which the carriage return cases depend on.
    void Write(const std::string& resourcePath, const std::string& text) {
        std::ofstream(mDir / (resourcePath + ".txt"), std::ios::binary) << text;
    }
    // Each table holds a single message whose text is the table's own code, so looking up
    // GDPR_ACCEPT tells which table answered.
    void Tables(std::initializer_list<const char*> codes) {
        for (const char* code : codes) {
            Write(std::string("Localization/") + code, std::string("GDPR_ACCEPT~") + code + "\n");
        }
    }

    // The process id keeps test processes that run side by side out of each other's folder.
    const fs::path mDir = fs::temp_directory_path() / ("vorlix-l10n-" + std::to_string(::getpid()));
    Engine mEngine;
    HeadlessDevice* mDevice = nullptr;
};

TEST_F(LocalizationTest, TheLanguageComesFromThePreferenceThenTheDeviceThenEnglish) {
    Tables({"en", "pt_BR", "zh", "fr", "ja"});
    struct Case {
        const char* stored;  // the "Language" preference, or none
        const char* language;
        const char* languageAndRegion;
        const char* chosen;
    };
    // The "ja" row has a French device and a French table as well, so it shows the preference
    // winning over a device language that would match. The first "xx" row shows that the device's
    // region code is still tried after a stored language fails.
    for (const Case& c : {
             Case{nullptr, "pt", "pt_BR", "pt_BR"},  // no table for pt: the region's
             Case{nullptr, "pt", "pt_AO", "en"},
             Case{nullptr, "zh", "zh_TW", "zh"},  // the language alone matches
             Case{nullptr, "fr", "fr_CA", "fr"},
             Case{"ja", "fr", "fr_FR", "ja"},
             Case{"xx", "pt", "pt_BR", "pt_BR"},
             // A stored language without a table never falls back to the device's
             // language alone.
             Case{"xx", "fr", "fr_FR", "en"},
         }) {
        // The choice is kept once made, so each row drops it, and the stored preference with it,
        // before setting up its own.
        LocalizationManager::Reset();
        mEngine.prefs().DeleteAll();
        if (c.stored != nullptr) {
            mEngine.prefs().SetString(LocalizationManager::LANGUAGE_PREF_KEY, c.stored);
        }
        mDevice->setLocale(c.language, c.languageAndRegion);
        // Capturing starts after the setup, so the log holds just what the two lookups cause. A
        // single entry means the first one loaded the tables and the second one reused them.
        LogCapture log;
        EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), c.chosen) << c.languageAndRegion;
        EXPECT_EQ(LocalizationManager::GetMessage("GDPR_ACCEPT"), c.chosen);
        ASSERT_EQ(log.entries().size(), 1u);
        // The five are the tables written above, whichever of them is chosen.
        EXPECT_EQ(log.entries()[0].message,
                  std::string("localization manager initialized: 5 languages detected; this "
                              "device language is: ") +
                      c.chosen);
    }
}

TEST_F(LocalizationTest, MessageFilesAreReadLineByLineAtTheirTildes) {
    // In the first line the leading tildes are skipped, "Title" is the key, and everything after
    // the next tilde is the message, its own tilde included. The later "Title" line loses because
    // the first entry of a key stays.
    Write("Localization/en",
          "~~Title~Hello~World\n"
          "Title~second title is ignored\n"
          "Empty~\n"
          "~Hello\n"
          "   ~a key of spaces is no key\n"
          "no tilde at all\n"
          "\n"
          "GDPR ACCEPT~Accept\n"
          "Body~Line one\r\n"
          "GDPR_REJECT~Decline\r\n");
    LogCapture log;
    // Codes and keys are compared in standardized form, so the case used by the caller does not
    // matter.
    EXPECT_EQ(LocalizationManager::GetMessage("title"), "Hello~World");
    EXPECT_EQ(LocalizationManager::GetMessage("TITLE"), "Hello~World");
    EXPECT_EQ(LocalizationManager::GetMessage("Body"), "Line one") << "the carriage return goes";
    EXPECT_EQ(LocalizationManager::GetMessage("GDPR_REJECT"), "Decline");
    EXPECT_EQ(LocalizationManager::GetMessage("GDPR ACCEPT"), "Accept");
    // Spaces go and underscores stay: a spaced key is not found by its underscored code.
    EXPECT_EQ(LocalizationManager::GetMessage("GDPR_ACCEPT"), "?");
    // The one warning belongs to the failed lookup. The log was open while the file was read, so
    // this also shows that its malformed lines are skipped without a warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.entries().back().message, "Missing: GDPR_ACCEPT");

    // The lookups above have loaded the tables; without them at() would throw.
    const IdiomData& en = LocalizationManager::idiomsData.at("en");
    // The four entries are title, gdpraccept, body and gdpr_reject.
    EXPECT_EQ(en.messageCodesToMessages().size(), 4u) << "Empty~, ~Hello, the spaced key and the rest ignored";
    EXPECT_EQ(en.messageCodesToMessages().at("gdpraccept"), "Accept");
    EXPECT_EQ(IdiomData::StandarizeString("GDPR ACCEPT"), "gdpraccept");
    EXPECT_EQ(IdiomData::StandarizeString("Gdpr_Title2"), "gdpr_title2");
}

TEST_F(LocalizationTest, ForcingALanguageNeedsItsTableAndNothingIsStored) {
    Tables({"en", "ar"});
    LogCapture log;
    // Forcing works as the first call after a reset, with no lookup needed before it to load the
    // tables.
    LocalizationManager::ForceLanguage("ar");
    EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), "ar");
    LocalizationManager::ForceLanguage("xx");
    // A refused code leaves the earlier choice in place rather than going back to a default.
    EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), "ar");
    EXPECT_EQ(log.entries().back().message, "Could not force xx, code is not present");
    // The forced choice stays in memory. Writing the preference would make it win over the
    // device's language at the next start.
    EXPECT_FALSE(mEngine.prefs().HasKey(LocalizationManager::LANGUAGE_PREF_KEY));

    // Without even an English table every lookup answers ".".
    LocalizationManager::Reset();
    // The reset has to come first, since tables already in memory would hide that the folder is
    // gone.
    fs::remove_all(mDir / "Localization");
    EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), "en");
    // The two failures can be told apart: "." means there is no table at all, "?" means the table
    // lacks the code.
    EXPECT_EQ(LocalizationManager::GetMessage("GDPR_ACCEPT"), ".");
}

TEST_F(LocalizationTest, TheTextIsDrawnInTheGamesLanguageNotTheDevicesOne) {
    // A Japanese device playing in Chinese: Han characters must take the Chinese face.
    Tables({"en", "ja", "zh", "ko"});
    mDevice->setLocale("ja", "ja_JP");
    // All four languages have tables, so the stored preference alone decides against the Japanese
    // device.
    mEngine.prefs().SetString(LocalizationManager::LANGUAGE_PREF_KEY, "zh");
    EXPECT_EQ(LocalizationManager::GetCurrentLanguage(), "zh");
    // Choosing the language also hands it to TextLanguage, so the lookup on the line before has to
    // come first.
    EXPECT_EQ(TextLanguage::Get(), "zh");
    LocalizationManager::ForceLanguage("ko");
    EXPECT_EQ(TextLanguage::Get(), "ko");
    LocalizationManager::ForceLanguage("xx");
    EXPECT_EQ(TextLanguage::Get(), "ko") << "a language without a table changes nothing";
    LocalizationManager::Reset();
    EXPECT_EQ(TextLanguage::Get(), "") << "a new engine starts from the device's language";
}

TEST(GDPRTest, LabelTablesSplitAtTheFirstCommaAndLoseTheirQuotes) {
    GDPR::Table table;
    LogCapture log;
    // Only the first comma splits, so "plain" keeps its later ones. Quotes around an id or a label
    // and the carriage return are dropped, and a repeated id keeps its first label.
    GDPR::ParseFile(
        "\"welcome\",\"Hello, player\"\n"
        "welcome,second one is ignored\n"
        "plain,text, with, commas\r\n"
        "no comma here\n"
        "\n",
        table, "en");
    EXPECT_EQ(table.at("welcome"), "Hello, player");
    EXPECT_EQ(table.at("plain"), "text, with, commas");
    EXPECT_EQ(table.size(), 2u);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u) << "the empty last line is no fault";
    EXPECT_EQ(log.entries().back().message, "Labels en: line 4 has no comma; skipped");

    GDPR::translations = {{"en", table}};
    EXPECT_EQ(GDPR::Localize("shown now", "welcome"), "Hello, player");
    EXPECT_EQ(GDPR::Localize("shown now", "unknown"), "shown now") << "the label keeps its text";
    // The table is static, so it is emptied for the tests that follow.
    GDPR::translations = {};
}

// Labels speak the consent screen's language; what its table lacks, and a language without a
// label table, fall back to English. Only the tables a session asks for are read: a listed
// table nobody speaks is never opened, so its missing file is no warning.
TEST_F(LocalizationTest, LabelsAnswerInThePlayersLanguageWithEnglishForWhatIsMissing) {
    // These message tables decide which language is spoken. "de" has none, so that session speaks
    // English.
    Tables({"en", "th", "ar"});
    fs::create_directories(mDir / "Labels");
    Write("Labels/en", "HELLO,Hello\nEXIT,Exit\n");
    // EXIT is left out on purpose, so a Thai session has to take it from English.
    Write("Labels/th", "HELLO,\"สวัสดี\"\n");
    struct Case {
        const char* device;
        const char* hello;
        const char* exit;
        // The names are joined in the order the map is walked, which is why "ar" stands before
        // "en" and "en" before "th".
        const char* read;  // the tables read by then
    };
    // Arabic has a message table but no label file: its entry still appears among the tables read,
    // and both labels come from English. German is not listed for labels either, so only English
    // is read.
    for (const Case& c : {Case{"th", "สวัสดี", "Exit", "en th"}, Case{"ar", "Hello", "Exit", "ar en"},
                          Case{"de", "Hello", "Exit", "en"}, Case{"en", "Hello", "Exit", "en"}}) {
        LocalizationManager::Reset();
        // No table is named with an _XX region, so a match can come from the language alone.
        mDevice->setLocale(c.device, std::string(c.device) + "_XX");
        LogCapture log;
        // Loading also drops what the previous row read, otherwise "th" would still show up in the
        // Arabic row.
        GDPR::Load({{"en", "Labels/en"}, {"th", "Labels/th"}, {"ar", "Labels/ar"}, {"fi", "Labels/fi"}});
        EXPECT_EQ(GDPR::Localize("", "HELLO"), c.hello) << c.device;
        EXPECT_EQ(GDPR::Localize("", "EXIT"), c.exit) << c.device;
        EXPECT_EQ(GDPR::Localize("kept", "NOWHERE"), "kept") << c.device;
        std::string read;
        for (const auto& [name, table] : GDPR::translations) {
            read += (read.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(read, c.read) << c.device;
        for (const LogCapture::Entry& entry : log.entries()) {
            // Only the file of the unspoken language is checked here. Arabic's label file is
            // missing too, and a message about that one is allowed.
            EXPECT_EQ(entry.message.find("Labels/fi"), std::string::npos) << entry.message;
        }
    }
    GDPR::Load({});
}

// The shipped label tables: every language has every English label, and nothing else.
TEST(LabelTablesTest, EveryLanguageTranslatesEveryLabel) {
    // Without the variable the test has to run from the source root, where ./assets/Labels can be
    // found.
    const char* root = std::getenv("VORLIX_SOURCE_DIR");
    const fs::path folder = fs::path(root != nullptr ? root : ".") / "assets" / "Labels";
    const auto read = [&folder](std::string_view code) {
        std::ifstream in(folder / (std::string(code) + ".txt"), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. A file that cannot be opened gives empty text, which then fails
        // the checks below.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GDPR::Table table;
        GDPR::ParseFile(text, table, code);
        return table;
    };
    const GDPR::Table english = read("en");
    // If no file were found, every table would be empty and the comparisons below would agree with
    // each other. This lower bound stops that from passing.
    ASSERT_GE(english.size(), 15u);
    for (const std::string_view code : SUPPORTED_LANGUAGE_NAMES) {
        const GDPR::Table table = read(code);
        for (const auto& [id, text] : english) {
            const auto it = table.find(id);
            // ASSERT leaves the test here, so the end iterator is not dereferenced on the next
            // line.
            ASSERT_NE(it, table.end()) << code << " lacks " << id;
            EXPECT_FALSE(it->second.empty()) << code << " " << id;
        }
        // Every English label has been found by now, so equal sizes leave no room for an extra
        // one.
        EXPECT_EQ(table.size(), english.size()) << code << " has labels English lacks";
    }
}

TEST_F(LocalizationTest, TheSimplePanelStoresItsAnswerAndIsSkippedOnceAnswered) {
    Write("Labels", "WELCOME,Hello\n");
    // Both scenes get the same content, so the gameplay scene holds a GDPR panel too. That is what
    // lets the end of the test check that such a panel does not reload its own scene.
    const auto build = [this](Scene& scene) {
        GameObject& main = scene.CreateObject("Main");
        GameObject& yes = scene.CreateObject("Yes");
        GameObject& no = scene.CreateObject("No");
        // The two answer panels start hidden, so finding one active later can only come from a
        // click.
        yes.SetActive(false);
        no.SetActive(false);
        auto& panel = scene.CreateObject("Panel").AddComponent<GDPR>("https://example.org/privacy",
                                                                     "https://example.org/terms");
        panel.setLanguages({{"en", "Labels"}});
        panel.setPanels(&main, &yes, &no);
    };
    mEngine.RegisterScene("Panel", build);
    mEngine.RegisterScene(GDPR::GAMEPLAY_SCENE, build);
    mEngine.LoadScene("Panel");
    EXPECT_EQ(GDPR::Localize("", "WELCOME"), "Hello") << "the tables are read when it is created";
    auto* panel = mEngine.FindObjectOfType<GDPR>();
    panel->onNoClick();
    // The default of -1 keeps "not answered" apart from a stored refusal, which is 0.
    EXPECT_EQ(mEngine.prefs().GetInt(GDPR::RESULT_PREF_KEY, -1), 0);
    EXPECT_FALSE(mEngine.FindObject("Main")->activeSelf());
    EXPECT_TRUE(mEngine.FindObject("No")->activeSelf());
    panel->onYesClick();
    // A later answer replaces the stored one.
    EXPECT_EQ(mEngine.prefs().GetInt(GDPR::RESULT_PREF_KEY, -1), 1);
    EXPECT_TRUE(mEngine.FindObject("Yes")->activeSelf());
    panel->OnTOSClick();
    panel->OnPPClick();
    // The URLs are listed in click order, terms first, although the component takes the privacy
    // address first.
    EXPECT_EQ(mDevice->openedURLs(),
              (std::vector<std::string>{"https://example.org/terms", "https://example.org/privacy"}));

    // Answered: the panel's scene goes on to the game, and in the game it stays put rather
    // than loading the game again and again.
    mEngine.LoadScene("Panel");
    // The answer is already stored, so one frame is enough for the panel to move on to the game.
    mEngine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(mEngine.activeScene().name(), GDPR::GAMEPLAY_SCENE);
    // The panel in the gameplay scene now runs with the answer stored; another load request would
    // show up as pending below.
    mEngine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(mEngine.activeScene().name(), GDPR::GAMEPLAY_SCENE);
    EXPECT_FALSE(mEngine.sceneLoadPending());
    GDPR::Load({});
}

TEST(ResourcesTest, PathsStayInsideTheAssetsFolder) {
    const fs::path dir = fs::temp_directory_path() / ("vorlix-res-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Localization");
    std::ofstream(dir / "Localization" / "pt_BR.txt") << "GDPR_ACCEPT~Aceitar\n";
    std::ofstream(dir / "outside.txt") << "secret";
    // The root itself contains "..", which checks that a root of this form still finds the files
    // under it.
    const Resources resources(dir / "Localization" / "..");
    EXPECT_EQ(resources.LoadText("Localization/pt_BR"), "GDPR_ACCEPT~Aceitar\n");
    // The target exists with this very name, so the empty result comes from the refusal and not
    // from a missing file.
    EXPECT_EQ(Resources(dir / "Localization").LoadText("../outside"), std::nullopt);
    EXPECT_EQ(resources.LoadText("/etc/passwd"), std::nullopt);
    EXPECT_EQ(resources.LoadText("Localization/none"), std::nullopt);
    fs::remove_all(dir);
}

// A message file holding one 5 MB word took the consent screen minutes and hundreds of MB to
// lay out; the game's text files are a few kilobytes, and anything far larger, or not a
// regular file, is refused unread with one line.
TEST(ResourcesTest, AFileFarLargerThanAnyOfTheGamesIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("vorlix-big-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Localization");
    // 5 << 20 is 5,242,880 bytes, all in one message.
    std::ofstream(dir / "Localization" / "en.txt") << "GDPR_ACCEPT~" << std::string(5 << 20, 'w');
    ::mkfifo((dir / "Localization" / "de.txt").c_str(), 0644);
    const Resources resources(dir);
    LogCapture log;
    EXPECT_EQ(resources.LoadText("Localization/en"), std::nullopt);
    // This one is a named pipe. Opening it for reading with no writer would block the test, so its
    // kind has to be checked before it is opened.
    EXPECT_EQ(resources.LoadText("Localization/de"), std::nullopt);
    ASSERT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_NE(log.entries()[0].message.find("is too large"), std::string::npos);
    EXPECT_NE(log.entries()[1].message.find("is not a regular file"), std::string::npos);
    // Overwrites the large file with half the limit plus the 12 bytes of "GDPR_ACCEPT~", which has
    // to load.
    std::ofstream(dir / "Localization" / "en.txt")
        << "GDPR_ACCEPT~" << std::string(Resources::MAX_TEXT_BYTES / 2, 'w');
    EXPECT_TRUE(resources.LoadText("Localization/en"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlix
