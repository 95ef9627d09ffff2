// The services' configuration: the game's defaults, the user's overrides key by key, bad files
// and values, and the secret kept out of the game's own file.
#include "platform/services/config/ServiceConfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/Log.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty game folder and an empty user folder. The environment is shared by the
// whole process, so the secret's variable is cleared before and after each test.
class ServiceConfigTest : public ::testing::Test {
protected:
    ServiceConfigTest() {
        fs::create_directories(Assets());
        fs::create_directories(Data());
        ::unsetenv(ServiceConfig::SECRET_VARIABLE);
    }
    // Clears the variable even when a test stops at a failed assertion before taking the secret
    // out.
    ~ServiceConfigTest() override { ::unsetenv(ServiceConfig::SECRET_VARIABLE); }

    fs::path Assets() const { return mRoot / "assets"; }
    fs::path Data() const { return mRoot / "data"; }
    // Binary mode keeps the bytes as given, including a byte order mark or bad UTF-8. An earlier
    // file is replaced, and the stream closes before the function returns, so Load can read the
    // file at once.
    static void Write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    testing::TempFolder mRoot{"config"};
};

TEST_F(ServiceConfigTest, UserFileOverridesTheDefaultsKeyByKeyAndBadValuesAreSkipped) {
    Write(Assets() / "config.json",
          R"({"leaderboardId": "BOARD", "shareLink": "https://a", "signIn": "ok",
              "signInDelaySeconds": 0.5, "attributionEventTokens": {"game_start": "abc123"}})");
    // The byte order mark at the start must not spoil the parse. The wrong values stand between
    // good ones, which shows that each is skipped alone and the rest of the file still applies.
    Write(Data() / "config.json",
          "\xEF\xBB\xBF"
          R"({"shareLink": "https://b", "signIn": "fail", "signInDelaySeconds": "soon",
              "leaderboardId": 7, "attributionEventTokens": {"stats_open": "zz9zz9", "x": 1},
              "mystery": true})");
    LogCapture log;
    const ServiceConfig config = ServiceConfig::Load(Assets(), Data());

    EXPECT_EQ(config.leaderboardId, "BOARD");  // the user's number is the wrong type
    EXPECT_EQ(config.shareLink, "https://b");
    EXPECT_TRUE(config.signInFails);
    // "soon" is not a number, so the game's 0.5 stays.
    EXPECT_DOUBLE_EQ(config.signInDelaySeconds, 0.5);
    // The token tables are merged entry by entry: the user's table adds stats_open without
    // removing the game's game_start.
    EXPECT_EQ(config.attributionEventTokens.at("game_start"), "abc123");
    EXPECT_EQ(config.attributionEventTokens.at("stats_open"), "zz9zz9");
    EXPECT_FALSE(config.attributionEventTokens.contains("x"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);  // delay, id, token x, unknown key
}

TEST_F(ServiceConfigTest, UnreadableFilesLeaveTheDefaultsAndTheGameStarts) {
    Write(Assets() / "config.json", R"({"termsUrl": "https://terms"})");
    // Well-formed JSON, but 60000 arrays deep: a parser that recursed for each level could run out
    // of stack.
    const std::string deep = "{\"a\": " + std::string(60000, '[') + std::string(60000, ']') + "}";
    // In turn: an empty file, an array, an object cut short, a bare string, bytes that are not
    // UTF-8, and the deep nesting. Each must be refused whole, with a single error.
    for (const std::string& text :
         {std::string(), std::string("[1, 2]"), std::string("{\"termsUrl\": "),
          std::string("\"text\""), std::string("{\"a\": \"\xFF\"}"), deep}) {
        Write(Data() / "config.json", text);
        // Made anew on each pass, so the count below starts from zero.
        LogCapture log;
        EXPECT_EQ(ServiceConfig::Load(Assets(), Data()).termsUrl, "https://terms")
            << text.substr(0, 20);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << text.substr(0, 20);
    }
}

TEST_F(ServiceConfigTest, APipeIsRefusedInsteadOfBlockingTheStart) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. There is
    // no timeout: a blocking open would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((Data() / "config.json").c_str(), 0600), 0);
    LogCapture log;
    const ServiceConfig config = ServiceConfig::Load(Assets(), Data());
    EXPECT_FALSE(config.signInFails);
    EXPECT_TRUE(log.Contains(LogLevel::Error, (Data() / "config.json").string() +
                                                  " is not a regular file; it is ignored"));
}

TEST_F(ServiceConfigTest, TheSecretComesFromTheUserOrTheEnvironmentAndIsNeverLogged) {
    Write(Assets() / "config.json", R"({"attributionSecret": "built-in"})");
    LogCapture log;
    // The game's own file is not a source for the secret, so its value is dropped.
    EXPECT_EQ(ServiceConfig::Load(Assets(), Data()).attributionSecret, "");

    Write(Data() / "config.json", R"({"attributionSecret": "from-user"})");
    EXPECT_EQ(ServiceConfig::Load(Assets(), Data()).attributionSecret, "from-user");

    ::setenv(ServiceConfig::SECRET_VARIABLE, "from-environment", 1);
    // Taking the secret also removes the variable, so the value must be kept and handed to Load,
    // where it wins over the one in the user's file.
    const std::string taken = ServiceConfig::TakeSecretFromEnvironment();
    EXPECT_EQ(ServiceConfig::Load(Assets(), Data(), taken).attributionSecret, "from-environment");
    // Taken out of the environment: a program the game starts (xdg-open) does not inherit it.
    EXPECT_EQ(std::getenv(ServiceConfig::SECRET_VARIABLE), nullptr);
    const fs::path seen = mRoot / "child-environment.txt";
    // A real child process shows what is actually inherited, which getenv in this process cannot.
    ASSERT_EQ(std::system(("env > " + seen.string()).c_str()), 0);
    std::ifstream child(seen);
    const std::string childEnvironment((std::istreambuf_iterator<char>(child)),
                                       std::istreambuf_iterator<char>());
    // Proves that the child wrote its environment, as the next search would also succeed on an
    // empty file.
    EXPECT_NE(childEnvironment.find("PATH="), std::string::npos);
    EXPECT_EQ(childEnvironment.find("from-environment"), std::string::npos);
    EXPECT_EQ(ServiceConfig::TakeSecretFromEnvironment(), "");
    // The capture has run since the first Load, so this covers every source; "from-" matches both
    // the user's and the environment's secret.
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.message.find("from-"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("built-in"), std::string::npos) << entry.message;
    }
}

TEST_F(ServiceConfigTest, TheServicesUrlIsAnHttpAddressOrNothing) {
    const struct {
        const char* json;
        const char* kept;
    } cases[] = {
        {R"({"servicesUrl": "https://play.example.org"})", "https://play.example.org"},
        {R"({"servicesUrl": "http://127.0.0.1:8080"})", "http://127.0.0.1:8080"},
        {R"({"servicesUrl": ""})", ""},
        {R"({"servicesUrl": "ftp://example.org"})", "http://before"},
        {R"({"servicesUrl": 8080})", "http://before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        ServiceConfig config;
        config.servicesUrl = "http://before";
        // Apply returns true even when the value is refused: the document was read, and only that
        // key is skipped.
        EXPECT_TRUE(config.Apply(c.json, "test", true));
        // An empty string is a valid value and clears the address, while a wrong scheme or type
        // leaves the earlier one.
        EXPECT_EQ(config.servicesUrl, c.kept);
    }
}

TEST_F(ServiceConfigTest, TheCloudFolderIsBelowTheDataFolderUnlessNamed) {
    ServiceConfig config;
    EXPECT_EQ(config.CloudPath("/d"), fs::path("/d/cloud"));
    config.cloudFolder = "synced";
    EXPECT_EQ(config.CloudPath("/d"), fs::path("/d/synced"));
    config.cloudFolder = "/mnt/share/vorlix";
    // An absolute path replaces the data folder instead of being joined to it, as with the / of
    // std::filesystem::path.
    EXPECT_EQ(config.CloudPath("/d"), fs::path("/mnt/share/vorlix"));
}

TEST(ServiceConfigShippedTest, TheGameFileParsesWithoutAWarning) {
    const char* source = std::getenv("VORLIX_SOURCE_DIR");
    // Has to stop the test here, since building a path from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    LogCapture log;
    // The empty second path means no user file, so only the game's own values are seen.
    const ServiceConfig config = ServiceConfig::Load(fs::path(source) / "assets", {});
    // Stricter than a count of warnings: a message of any level fails.
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(config.leaderboardId.size(), 18u);
    // Tied to the shipped file: adding or removing an event token there needs a new number here.
    EXPECT_EQ(config.attributionEventTokens.size(), 18u);
    EXPECT_TRUE(config.attributionSecret.empty());
    // The game plays with the local services unless the player names a server.
    EXPECT_TRUE(config.servicesUrl.empty());
}

}  // namespace
}  // namespace vorlix
