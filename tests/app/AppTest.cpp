#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the game binary; standard error goes to a file so both streams can be read.
class AppTest : public ::testing::Test {
protected:
    AppTest() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~AppTest() override { fs::remove_all(dir); }

    ProcessResult Vorlix(const std::string& arguments) {
        const fs::path errFile = dir / "stderr.txt";
        const std::string command = std::string(VORLIX_BINARY) + " " + arguments + " --data-dir " +
                                    (dir / "data").string() + " --cache-dir " +
                                    (dir / "cache").string() + " 2>" + errFile.string();
        ProcessResult run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer{};
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            run.out.append(buffer.data(), n);
        }
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream err(errFile);
        std::ostringstream text;
        text << err.rdbuf();
        run.err = text.str();
        return run;
    }

    std::string Script(const std::string& text) {
        const fs::path path = dir / "session.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    const fs::path dir = fs::temp_directory_path() / ("vorlix-app-" + std::to_string(::getpid()));
};

TEST_F(AppTest, AScriptedSessionReportsTheLevelAndTheBoard) {
    const ProcessResult run =
        Vorlix("--headless --script " +
               Script("frames 2\nstate\nshot " + (dir / "shot.png").string() + "\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json state = nlohmann::json::parse(run.out);
    EXPECT_EQ(state["level"], 1);
    EXPECT_EQ(state["scene"], "Gameplay");
    EXPECT_EQ(state["board"], (std::vector<std::string>{"0", "M"}));
    EXPECT_EQ(state["frame"], 2);
    EXPECT_TRUE(state["prefs"].is_object());
    EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
}

// The desktop's local services in a session: the share lands in the cache folder and in the
// state, the analytics lines in the data folder, and the remote values come from a file
// named relative to the data folder.
TEST_F(AppTest, ASessionSharesReportsAndFetchesThroughTheLocalServices) {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "config.json") << R"({"remoteConfigSource": "remote.json"})";
    std::ofstream(dir / "data" / "remote.json") << R"({"greeting": "hello"})";
    const ProcessResult run =
        Vorlix("--headless --script " +
               Script("wait 1.2\nswipe up\nwait 1.5\nclick ShareButton\nframes 2\nstate\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json services = nlohmann::json::parse(run.out)["services"];
    EXPECT_EQ(services["shares"]["count"], 1);
    EXPECT_EQ(services["shares"]["lastResult"], "Completed");
    EXPECT_EQ(services["fetches"], 1);
    EXPECT_EQ(services["activations"], 1);
    EXPECT_THAT(run.err, HasSubstr("Share result: Completed, selected app: headless"));
    EXPECT_THAT(run.err, HasSubstr("Remote configuration: fetched 1 values from " +
                                   (dir / "data" / "remote.json").string()));

    std::ifstream png(dir / "cache" / "share_screenshot.png", std::ios::binary);
    std::string header(4, '\0');
    png.read(header.data(), 4);
    EXPECT_EQ(header, "\x89PNG");

    std::ifstream lines(dir / "data" / "analytics" / "engine.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        events.push_back(event["event"].get<std::string>() +
                         (event["params"].contains("value1")
                              ? " " + std::to_string(event["params"]["value1"].get<int>())
                              : ""));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"gameflow.appLoaded", "gameflow.levelLoaded 1",
                                                "gameflow.levelCompleted 1", "ui.shareClick"}));
}

TEST_F(AppTest, LevelsOneToThreeArePlayedThroughSwipes) {
    // Each level: its winning swipes, a look at the state once the win animation is over, a
    // tap to go on, the fold.
    const std::vector<std::string> wins = {
        "swipe up\n",
        "swipe up\nswipe right\nswipe up\n",
        "swipe right\nswipe up\nswipe up\nswipe left\nswipe left\nswipe down\nswipe down\n",
    };
    std::string script = "wait 1\n";
    for (const std::string& moves : wins) {
        script += moves + "wait 1.2\nstate\ntap 270 480\nwait 1.5\n";
    }
    script += "state\n";
    const ProcessResult run = Vorlix("--headless --script " + Script(script));
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> states;
    for (std::string line; std::getline(lines, line);) {
        states.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(states.size(), 4u);
    for (int level = 1; level <= 3; ++level) {
        const nlohmann::json& won = states[static_cast<std::size_t>(level - 1)];
        EXPECT_EQ(won["level"], level);
        EXPECT_EQ(won["fillRate"], 1.0);
        EXPECT_EQ(won["swipes"], false);  // off after a win until the next board
        EXPECT_EQ(won["hud"]["winState"], true);
        EXPECT_EQ(won["prefs"]["currentLevel"], level + 1);
    }
    EXPECT_EQ(states[3]["level"], 4);
    EXPECT_EQ(states[3]["animating"], false);
    EXPECT_EQ(states[3]["swipes"], true);
    EXPECT_EQ(states[3]["hud"]["winState"], false);
    EXPECT_EQ(states[3]["hud"]["selectorLevel"], 4);
}

TEST_F(AppTest, HintsAtLevelElevenFollowThreeMovesAndMarkTheWrongOne) {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.json") << R"({"currentLevel": 11, "savedLevel": 11})";
    // Level 11's solution begins down, down, down, down: the fourth swipe goes left instead.
    const ProcessResult run =
        Vorlix("--headless --script " + Script("wait 1.2\nclick HintsButton\nwait 0.3\nstate\n"
                                               "swipe down\nswipe down\nswipe down\nstate\n"
                                               "swipe left\nwait 0.3\nstate\nshot " +
                                               (dir / "hints.png").string() + "\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> hints;
    for (std::string line; std::getline(lines, line);) {
        hints.push_back(nlohmann::json::parse(line)["hints"]);
    }
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0],
              nlohmann::json::parse(
                  R"({"available": true, "visible": true, "currentMove": 0, "correct": true})"));
    EXPECT_EQ(hints[1]["currentMove"], 3);
    EXPECT_EQ(hints[1]["correct"], true);
    EXPECT_EQ(hints[2]["currentMove"], 3);
    EXPECT_EQ(hints[2]["correct"], false);
    EXPECT_EQ(hints[2]["visible"], true);
    EXPECT_GT(fs::file_size(dir / "hints.png"), 0u);
}

TEST_F(AppTest, ProgressSurvivesARestartOfTheGame) {
    ASSERT_EQ(Vorlix("--headless --moves up").status, 0);
    const ProcessResult again = Vorlix("--headless --script " + Script("frames 1\nstate\n"));
    ASSERT_EQ(again.status, 0) << again.err;
    const nlohmann::json state = nlohmann::json::parse(again.out);
    EXPECT_EQ(state["level"], 2);
    EXPECT_EQ(state["prefs"]["currentLevel"], 2);
    EXPECT_EQ(state["prefs"]["savedLevel"], 2);
}

TEST_F(AppTest, BadArgumentsAndScriptErrorsEndWithStatusTwoAndSayWhat) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--headless --frames zero", "--frames takes a positive number"},
        {"--headless --moves up,sideways", "--moves takes up, down, left or right"},
        {"--window 10x10", "--window takes WIDTHxHEIGHT"},
        {"--bogus", "unknown or incomplete argument '--bogus'"},
        {"--script x", "need --headless"},
        {"--headless --script " + (dir / "missing.txt").string(), "cannot read the script"},
        {"--headless --script " + Script("frames 1\ndialog Yes\n"), "line 2: no dialog is shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProcessResult run = Vorlix(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

TEST_F(AppTest, HelpListsEveryOption) {
    const ProcessResult run = Vorlix("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--headless", "--script", "--data-dir", "--cache-dir", "--fixed-dt",
                               "--window", "--moves", "--demo", "--frames", "--version"}) {
        EXPECT_THAT(run.out, HasSubstr(option));
    }
}

TEST_F(AppTest, VersionPrintsTheBuildsVersion) {
    const ProcessResult run = Vorlix("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("vorlix ") + VORLIX_VERSION + "\n");
}

}  // namespace
