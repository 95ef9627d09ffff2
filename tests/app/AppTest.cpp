/*
 * Runs the built game as a child process through the shell, mostly headless, and judges it by its
 * exit status, the JSON lines its state command prints, its log on standard error and the files it
 * leaves. The fixture empties a scratch folder before and after each test; the data folder, the
 * cache folder and the script lie in it. Several tests start the game more than once on the same
 * data folder, so what one run stores is the input of the next, and where a first start is needed
 * again the data folder is removed in between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "tests/app/PinnedLocale.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The status is the exit code of the shell that ran the command, or -1 when that did not exit
// normally, which matches none of the values the tests expect (0, 1 and 2).
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the game binary; standard error goes to a file so both streams can be read.
class AppTest : public ::testing::Test {
protected:
    // Clears what an earlier run with the same process id may have left behind, so the test starts
    // from an empty folder.
    AppTest() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~AppTest() override { fs::remove_all(dir); }

    // The environment text goes in front of the binary, as NAME=value words or as an env command,
    // so it holds for this run only. An empty dataDir stands for the fixture's own data folder;
    // the cache folder is the same for every run of a test.
    ProcessResult Vorlix(const std::string& arguments, const std::string& environment = {},
                         const fs::path& dataDir = {}) {
        return Raw(environment + " " + std::string(VORLIX_BINARY) + " " + arguments +
                   " --data-dir " + (dataDir.empty() ? dir / "data" : dataDir).string() +
                   " --cache-dir " + (dir / "cache").string());
    }

    // Runs a shell command line as it stands; standard error is read back from a file.
    ProcessResult Raw(const std::string& commandLine) {
        const fs::path errFile = dir / "stderr.txt";
        // Only standard output goes through the pipe. With both streams in pipes read one after
        // the other, the game could stall on the one that is full and not yet read.
        const std::string command = commandLine + " 2>" + errFile.string();
        ProcessResult run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer{};
        // Reads to the end before pclose, which waits for the child and would not drain the pipe.
        // Bytes are appended by count, so a zero byte in the output is kept.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            run.out.append(buffer.data(), n);
        }
        const int raw = ::pclose(pipe);
        // pclose gives a wait status and not an exit code: on Linux an exit with 2 arrives here as
        // 512, and WEXITSTATUS makes it 2 again.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream err(errFile);
        std::ostringstream text;
        text << err.rdbuf();
        run.err = text.str();
        return run;
    }

    // A data folder of a player who has answered the consent screen, holding `prefs` too.
    void ReturningPlayer(nlohmann::json prefs = nlohmann::json::object(),
                         const fs::path& data = {}) {
        const fs::path folder = data.empty() ? dir / "data" : data;
        fs::create_directories(folder);
        // Set after the caller's values, so these two win over the same keys in the argument.
        prefs["ads-consent"] = 1;
        prefs["first_boot"] = 1;
        std::ofstream(folder / "prefs.json") << prefs.dump();
    }

    // Writes the text to one fixed file and returns its path. A second call in the same test
    // overwrites the first script, so a path kept from before then leads to the new text.
    std::string Script(const std::string& text) {
        const fs::path path = dir / "session.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    // The process id keeps test programs that run at the same time apart; the tests of one process
    // use the same path one after the other.
    const fs::path dir = fs::temp_directory_path() / ("vorlix-app-" + std::to_string(::getpid()));
};

// The shortest useful session: two frames, one state line and one picture. The output is parsed as
// a whole, so it must hold a single JSON value; a log line on standard output would break the
// parse.
TEST_F(AppTest, AScriptedSessionReportsTheLevelAndTheBoard) {
    ReturningPlayer();
    const ProcessResult run =
        Vorlix("--headless --script " +
               Script("frames 2\nstate\nshot " + (dir / "shot.png").string() + "\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json state = nlohmann::json::parse(run.out);
    EXPECT_EQ(state["level"], 1);
    EXPECT_EQ(state["scene"], "Gameplay");
    // One string for each row, top row first: after a swipe up the board reads M, 1, with M moved
    // from the second row to the first.
    EXPECT_EQ(state["board"], (std::vector<std::string>{"0", "M"}));
    EXPECT_EQ(state["frame"], 2);
    EXPECT_TRUE(state["prefs"].is_object());
    EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
}

// The exit dialog, as in the window: while it is up a swipe moves nothing, and a second Escape
// closes it instead of asking again.
TEST_F(AppTest, TheExitDialogHoldsTheBoardAndASecondEscapeClosesIt) {
    // Gives one JSON value for each line of output, in the order of the script's state commands.
    const auto states = [](const std::string& out) {
        std::vector<nlohmann::json> lines;
        std::istringstream text(out);
        for (std::string line; std::getline(text, line);) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    };
    // Compared as a whole object, so an additional or missing field fails the test as well as a
    // wrong text.
    const nlohmann::json exitDialog = {{"title", "Exit"},
                                       {"message", "Are you sure you want to stop playing? :("}};
    // Answers the consent screen, lets the board settle and raises the dialog with the first
    // Escape. Both runs share this opening, so the second Escape is what sets them apart.
    const std::string opening = "frames 2\nclick AcceptButton\nwait 2.6\nkey escape\nwait 0.3\n";
    const std::string swipe = "swipe up\nwait 1.2\nstate\n";

    // With the dialog closed again the same swipe must win the level, which shows that the dialog,
    // and not something else, holds the board in the second run.
    const ProcessResult closed =
        Vorlix("--headless --script " + Script(opening + "key escape\nwait 0.3\nstate\n" + swipe));
    ASSERT_EQ(closed.status, 0) << closed.err;
    const std::vector<nlohmann::json> after = states(closed.out);
    ASSERT_EQ(after.size(), 2u) << closed.out;
    EXPECT_EQ(after[0]["dialog"], nullptr);
    EXPECT_EQ(after[1]["board"], (std::vector<std::string>{"M", "1"}));
    EXPECT_EQ(after[1]["hud"]["winState"], true);

    // The first run stored its answer and its win. Without this the second would start neither at
    // the consent screen nor at level 1.
    fs::remove_all(dir / "data");
    const ProcessResult open = Vorlix("--headless --script " + Script(opening + "state\n" + swipe));
    ASSERT_EQ(open.status, 0) << open.err;
    const std::vector<nlohmann::json> under = states(open.out);
    ASSERT_EQ(under.size(), 2u) << open.out;
    // The states before and after the swipe must agree: the dialog is still up and the board is
    // untouched.
    for (const nlohmann::json& state : under) {
        EXPECT_EQ(state["dialog"], exitDialog);
        EXPECT_EQ(state["board"], (std::vector<std::string>{"0", "M"}));
        EXPECT_EQ(state["hud"]["winState"], false);
    }
}

// The desktop's local services in a session: the share lands in the cache folder and in the
// state, the analytics lines in the data folder, and the remote values come from a file
// named relative to the data folder.
TEST_F(AppTest, ASessionSharesReportsAndFetchesThroughTheLocalServices) {
    // This also creates the data folder the next two files are written into, so it has to come
    // first; an ofstream does not create folders and would fail without a word.
    ReturningPlayer();
    std::ofstream(dir / "data" / "config.json") << R"({"remoteConfigSource": "remote.json"})";
    std::ofstream(dir / "data" / "remote.json") << R"({"greeting": "hello"})";
    const ProcessResult run =
        Vorlix("--headless --script " +
               Script("wait 1.2\nswipe up\nwait 1.5\nclick ShareButton\nframes 2\nstate\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json services = nlohmann::json::parse(run.out)["services"];
    EXPECT_EQ(services["shares"]["count"], 1);
    // The count goes up for a failed share too, so the status is what shows that this one worked.
    EXPECT_EQ(services["shares"]["lastResult"], "Completed");
    EXPECT_EQ(services["fetches"], 1);
    EXPECT_EQ(services["activations"], 1);
    EXPECT_THAT(run.err, HasSubstr("Share result: Completed, selected app: headless"));
    EXPECT_THAT(run.err, HasSubstr("Remote configuration: fetched 1 values from " +
                                   (dir / "data" / "remote.json").string()));

    // The first four bytes are enough to tell a PNG file: the byte 0x89, then the letters PNG.
    // Binary mode keeps them as they are.
    std::ifstream png(dir / "cache" / "share_screenshot.png", std::ios::binary);
    std::string header(4, '\0');
    png.read(header.data(), 4);
    EXPECT_EQ(header, "\x89PNG");

    std::ifstream lines(dir / "data" / "analytics" / "engine.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        // An event with a value1 gets it behind its name, as in "gameflow.levelLoaded 1"; one
        // without it stays bare, as in "ui.shareClick".
        events.push_back(event["event"].get<std::string>() +
                         (event["params"].contains("value1")
                              ? " " + std::to_string(event["params"]["value1"].get<int>())
                              : ""));
    }
    // The exact list fixes the order too, and fails if an event is recorded twice.
    EXPECT_EQ(events, (std::vector<std::string>{"gameflow.appLoaded", "gameflow.levelLoaded 1",
                                                "gameflow.levelCompleted 1", "ui.shareClick"}));
}

TEST_F(AppTest, LevelsOneToThreeArePlayedThroughSwipes) {
    // A first start: the consent screen answered, then each level: its winning swipes, a look
    // at the state once the win animation is over, a tap to go on, the fold.
    const std::vector<std::string> wins = {
        "swipe up\n",
        "swipe up\nswipe right\nswipe up\n",
        "swipe right\nswipe up\nswipe up\nswipe left\nswipe left\nswipe down\nswipe down\n",
    };
    std::string script = "frames 2\nclick RejectButton\nwait 1\n";
    for (const std::string& moves : wins) {
        script += moves + "wait 1.2\nstate\ntap 270 480\nwait 1.5\n";
    }
    // One more state after the last tap: three wins give four lines, and the fourth shows level 4
    // before any move.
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
        // The states count from 0 and the levels from 1, so level 3 is found in states[2].
        const nlohmann::json& won = states[static_cast<std::size_t>(level - 1)];
        EXPECT_EQ(won["level"], level);
        EXPECT_EQ(won["fillRate"], 1.0);
        EXPECT_EQ(won["swipes"], false);  // off after a win until the next board
        EXPECT_EQ(won["hud"]["winState"], true);
        // The next level is stored at the win and not at the tap that goes on: with the won level
        // 1 still on screen, the stored level is already 2.
        EXPECT_EQ(won["prefs"]["currentLevel"], level + 1);
    }
    // After the fold the fourth board must be ready for play: nothing is animating, swipes are on
    // again and the win state is gone.
    EXPECT_EQ(states[3]["level"], 4);
    EXPECT_EQ(states[3]["animating"], false);
    EXPECT_EQ(states[3]["swipes"], true);
    EXPECT_EQ(states[3]["hud"]["winState"], false);
    EXPECT_EQ(states[3]["hud"]["selectorLevel"], 4);
}

TEST_F(AppTest, HintsAtLevelElevenFollowThreeMovesAndMarkTheWrongOne) {
    // Starts at level 11 from stored progress, so the ten levels before it need not be played
    // here.
    ReturningPlayer({{"currentLevel", 11}, {"savedLevel", 11}});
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
    // Before the first swipe the hint stands at move 0 and counts as correct, since nothing wrong
    // was played.
    EXPECT_EQ(hints[0],
              nlohmann::json::parse(
                  R"({"available": true, "visible": true, "currentMove": 0, "correct": true})"));
    // Three swipes along the solution bring the counter from 0 to 3.
    EXPECT_EQ(hints[1]["currentMove"], 3);
    EXPECT_EQ(hints[1]["correct"], true);
    // The wrong swipe is not counted: the counter stays at 3, at the move that should have come,
    // while correct turns false and the hint stays visible.
    EXPECT_EQ(hints[2]["currentMove"], 3);
    EXPECT_EQ(hints[2]["correct"], false);
    EXPECT_EQ(hints[2]["visible"], true);
    EXPECT_GT(fs::file_size(dir / "hints.png"), 0u);
}

TEST_F(AppTest, ProgressSurvivesARestartOfTheGame) {
    ReturningPlayer();
    // One move up wins level 1. The second run has the same data folder and makes no move, so its
    // level 2 can only come from what this run stored.
    ASSERT_EQ(Vorlix("--headless --moves up").status, 0);
    // The start-up scene hands over to the game in its first frame.
    const ProcessResult again = Vorlix("--headless --script " + Script("frames 3\nstate\n"));
    ASSERT_EQ(again.status, 0) << again.err;
    const nlohmann::json state = nlohmann::json::parse(again.out);
    EXPECT_EQ(state["level"], 2);
    EXPECT_EQ(state["prefs"]["currentLevel"], 2);
    EXPECT_EQ(state["prefs"]["savedLevel"], 2);
}

TEST_F(AppTest, AFirstStartAsksForConsentInTheDevicesLanguageAndOnlyOnce) {
    // No wait stands between the click and the second state, so the game scene has to be in place
    // by the time the click command is done.
    const std::string session = Script("frames 2\nstate\nclick RejectButton\nstate\n");
    const ProcessResult first = Vorlix("--headless --locale ja_JP.UTF-8 --script " +
                                       session);
    ASSERT_EQ(first.status, 0) << first.err;
    std::istringstream lines(first.out);
    std::string asked;
    std::string answered;
    std::getline(lines, asked);
    std::getline(lines, answered);
    EXPECT_EQ(nlohmann::json::parse(asked)["scene"], "Consent Screen Scene");
    EXPECT_EQ(nlohmann::json::parse(asked)["consent"]["language"], "ja");
    EXPECT_EQ(nlohmann::json::parse(answered)["scene"], "Gameplay");
    // A refusal is stored as 0, which is an answer like any other: the run below finds it and goes
    // to the game without asking.
    EXPECT_EQ(nlohmann::json::parse(answered)["prefs"]["ads-consent"], 0);

    const ProcessResult again =
        Vorlix("--headless --script " + Script("frames 2\nstate\n"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["scene"], "Gameplay");
}

// Headless, the game reads the system's language as the window does; --locale overrides it.
TEST_F(AppTest, HeadlessSpeaksTheSystemsLanguageUnlessTheLocaleIsGiven) {
    struct Case {
        std::string environment;
        std::string arguments;
        std::string language;
    };
    // The last case sets both the variable and the option to different languages, so it fails if
    // the option only fills in for a missing variable.
    const std::vector<Case> cases = {
        {"", "", "en"},
        {"LANG=de_DE.UTF-8", "", "de"},
        {"LANG=de_DE.UTF-8", "--locale fr", "fr"},
    };
    const std::string session = Script("frames 2\nstate\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment + " " + c.arguments);
        // Makes every case a first start, so that nothing stored by the case before can decide the
        // language.
        fs::remove_all(dir / "data");
        const ProcessResult run =
            Vorlix("--headless " + c.arguments + " --script " + session, c.environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["consent"]["language"], c.language);
        EXPECT_THAT(run.err, HasSubstr("this device language is: " + c.language));
    }
}

TEST_F(AppTest, BadArgumentsAndScriptErrorsEndWithStatusTwoAndSayWhat) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // An empty list and a trailing comma in --moves are refused like a wrong word, not skipped.
    // The last script is sound on its first line and fails on its second, so its message must give
    // the number 2.
    const std::vector<Case> cases = {
        {"--headless --frames zero", "--frames takes a positive number"},
        {"--headless --moves up,sideways", "--moves takes up, down, left or right"},
        {"--headless --moves ''", "--moves takes up, down, left or right"},
        {"--headless --moves up,", "--moves takes up, down, left or right"},
        {"--window 10x10", "--window takes WIDTHxHEIGHT"},
        {"--headless --locale C", "--locale takes a language code"},
        {"--bogus", "unknown or incomplete argument '--bogus'"},
        {"--script x", "need --headless"},
        {"--headless --script " + (dir / "missing.txt").string(), "cannot read the script"},
        {"--headless --script " + Script("frames 1\ndialog Yes\n"), "line 2: no dialog is shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProcessResult run = Vorlix(c.arguments);
        // EXPECT and not ASSERT, so one wrong case does not hide those after it.
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Subfolders are visited as entries too and come out as names without bytes, so a new empty
    // folder also counts as a difference.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The key is the path within the folder, so two snapshots can be compared with a plain ==.
        files[fs::relative(entry.path(), folder).string()] = text.str();
    }
    return files;
}

TEST_F(AppTest, TheDemoLeavesThePlayersDataFolderAsItWas) {
    fs::create_directories(dir / "data");
    // Level 12 lies outside the demo's five levels, so progress written by the demo could not be
    // mistaken for the player's own.
    std::ofstream(dir / "data" / "prefs.json") << "{\"currentLevel\": 12, \"savedLevel\": 12}";
    const auto before = Contents(dir / "data");
    // Asked for, and as the fallback without a display.
    for (const std::string& arguments : {std::string("--headless --demo"), std::string()}) {
        SCOPED_TRACE(arguments);
        // Both display variables are taken away in either round; started without options, the game
        // then plays the demo in place of opening a window.
        const ProcessResult run = Vorlix(arguments, "env -u DISPLAY -u WAYLAND_DISPLAY");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("won level 5"));
        // The map holds names as well as bytes, so a file that was added or removed is noticed
        // like one that was changed.
        EXPECT_EQ(Contents(dir / "data"), before);
        // Every won level has its picture, the last one too.
        for (int level = 1; level <= 5; ++level) {
            const fs::path picture =
                dir / "cache" / "demo" / ("level-" + std::to_string(level) + ".png");
            EXPECT_TRUE(fs::is_regular_file(picture)) << picture;
        }
        // Without this the second round could pass on the pictures of the first.
        fs::remove_all(dir / "cache");
    }
}

TEST_F(AppTest, ASecondCopyOnTheSameDataFolderIsRefused) {
    fs::create_directories(dir / "data");
    // Opened as a directory, since the lock is taken on the data folder itself.
    const int held = ::open((dir / "data").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to one opening of the folder, so the game's own opening in the child
    // process conflicts with this one. LOCK_NB makes the test fail at once, and not hang, if the
    // lock is already taken.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // as a first copy holds it
    const ProcessResult refused = Vorlix("--headless --script " + Script("frames 1\nstate\n"));
    // Status 1 and not 2: the arguments are right, but the game cannot start.
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("is in use by another copy of the game"));
    EXPECT_EQ(refused.out, "");
    // The refusal has to come before the first write, so no preferences file may appear.
    EXPECT_FALSE(fs::exists(dir / "data" / "prefs.json"));
    // The demo touches no data folder, so it may run beside a copy.
    EXPECT_EQ(Vorlix("--headless --demo --frames 5").status, 0);
    ::close(held);
    // The lock went with the closed descriptor, so the same folder is accepted again.
    EXPECT_EQ(Vorlix("--headless --script " + Script("frames 1\n")).status, 0);
}

TEST_F(AppTest, FoldersAndScriptsThatMeanNothingAreRefused) {
    const std::string binary = VORLIX_BINARY;
    struct Case {
        std::string command;
        std::string message;
    };
    const std::vector<Case> cases = {
        {binary + " --headless --script " + dir.string(), "is not a regular file"},
        {binary + " --headless --data-dir ''", "--data-dir needs a name"},
        {binary + " --headless --cache-dir '' --data-dir " + (dir / "data").string(),
         "--cache-dir needs a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Raw and not Vorlix(), which would add its own folder options behind the empty ones under
        // test.
        const ProcessResult run = Raw(c.command);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
    // A named display that cannot be opened is said with why, not turned into the demo. (SDL's
    // display libraries keep a little memory to the end; the leak check is not ours to make.)
    const ProcessResult window = Vorlix("",
                                        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 "
                                        "ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(window.status, 1);
    EXPECT_THAT(window.err, HasSubstr("the game window cannot be opened on display :65000: "));
    // The demo prints the levels it wins, so an empty output shows that it did not step in.
    EXPECT_EQ(window.out, "");
}

TEST_F(AppTest, HelpListsEveryOption) {
    const ProcessResult run = Vorlix("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--headless", "--script", "--data-dir", "--cache-dir", "--fixed-dt",
                               "--window", "--moves", "--demo", "--frames", "--locale",
                               "--version"}) {
        EXPECT_THAT(run.out, HasSubstr(option));
    }
    // The manual page tells of every option the help lists (roff writes "-" as "\-").
    const char* source = std::getenv("VORLIX_SOURCE_DIR");
    // The variable has to be set by whoever starts the tests. Without it the manual page cannot be
    // located, and the test stops here before a null pointer is made into a path.
    ASSERT_NE(source, nullptr);
    std::ifstream page(fs::path(source) / "app" / "man" / "vorlix.6");
    std::ostringstream text;
    text << page.rdbuf();
    std::istringstream help(run.out);
    for (std::string word; help >> word;) {
        // Cuts punctuation that sticks to an option in the help text: the word "--frames:" becomes
        // "--frames".
        while (!word.empty() && (word.back() == ':' || word.back() == ',')) {
            word.pop_back();
        }
        // Searching backwards from position 0 can only match at the start of the word, so this
        // picks the words that begin with two dashes.
        if (word.rfind("--", 0) == 0) {
            // Writes the option as the page's source does: --data-dir is looked for as
            // \-\-data\-dir.
            std::string escaped;
            for (const char c : word) {
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_THAT(text.str(), HasSubstr(escaped)) << word;
        }
    }
}

TEST_F(AppTest, AWinSignedInReachesTheCloudAndTheLeaderboardAndASecondMachinePicksItUp) {
    // Two data folders, one cloud folder between them (as a sync tool would share it).
    const fs::path cloud = dir / "cloud";
    fs::create_directories(cloud);
    // Each machine gets its own data folder. The two configurations name the same cloud folder and
    // set the sign-in delay to 0, so the short waits in the scripts are enough.
    for (const char* machine : {"one", "two"}) {
        fs::create_directories(dir / machine);
        std::ofstream(dir / machine / "config.json")
            << nlohmann::json{{"cloudFolder", cloud.string()}, {"signInDelaySeconds", 0}}.dump();
    }
    const ProcessResult first =
        Vorlix("--headless --script " +
                   Script("frames 2\nclick AcceptButton\nwait 2.6\nswipe up\nwait 1.3\nstate\n"),
               {}, dir / "one");
    ASSERT_EQ(first.status, 0) << first.err;
    const nlohmann::json won = nlohmann::json::parse(first.out);
    EXPECT_EQ(won["services"]["signedIn"], true);
    // The two numbers differ on purpose: the score counts the levels completed, which is 1, while
    // the cloud holds the level reached, which is 2.
    EXPECT_EQ(won["services"]["lastScore"], 1);
    EXPECT_EQ(won["services"]["cloudLevel"], 2);
    EXPECT_THAT(first.err, HasSubstr("[AndroidCloudSaveAdapter] OnSavedGameWritten(), status: Success"));

    std::ifstream payload(cloud / "Vorlix_SavedGame", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(payload)), std::istreambuf_iterator<char>());
    // Level 2 as four bytes with the lowest first. The length is passed because a string made from
    // the literal alone would end at the first zero byte and hold one byte.
    EXPECT_EQ(bytes, std::string("\x02\x00\x00\x00", 4));
    sqlite3* db = nullptr;
    // Read-only, so the check cannot create a missing database or change the one the game wrote.
    ASSERT_EQ(sqlite3_open_v2((dir / "one" / "services.db").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* best = nullptr;
    // These aggregates give exactly one row even for an empty table, so the step below succeeds
    // either way and the two values tell whether reports were written.
    sqlite3_prepare_v2(db, "SELECT MAX(score), COUNT(*) FROM reports", -1, &best, nullptr);
    ASSERT_EQ(sqlite3_step(best), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(best, 0), 1);
    EXPECT_EQ(sqlite3_column_int(best, 1), 2);  // 0 at sign-in, 1 for the win
    sqlite3_finalize(best);
    sqlite3_close(db);

    // The engine's analytics saw the start, the level load and the win.
    std::vector<std::string> events;
    std::ifstream lines(dir / "one" / "analytics" / "engine.jsonl");
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        const auto& params = event["params"];
        events.push_back(event["event"].get<std::string>() +
                         (params.contains("value1") ? " " + params["value1"].dump() : ""));
    }
    EXPECT_THAT(events, ::testing::ElementsAre("gameflow.appLoaded", "gameflow.levelLoaded 1",
                                               "gameflow.levelCompleted 1"));

    // The second machine signs in but wins nothing, so its stored level 2 can only have come
    // through the cloud folder.
    const ProcessResult second =
        Vorlix("--headless --script " + Script("frames 2\nclick AcceptButton\nwait 2.6\nstate\n"), {}, dir / "two");
    ASSERT_EQ(second.status, 0) << second.err;
    const nlohmann::json arrived = nlohmann::json::parse(second.out);
    EXPECT_EQ(arrived["services"]["signedIn"], true);
    EXPECT_EQ(arrived["prefs"]["savedLevel"], 2);
    EXPECT_EQ(arrived["level"], 1);  // the level on screen is the player's own
}

// A refusal is honoured from the first start on: no analytics line anywhere, no automatic
// sign-in, so nothing reaches the cloud; the answer changed later from the menu records from
// then on, and a refusal after that deletes what was recorded.
TEST_F(AppTest, ARefusalRecordsNothingAndAnAcceptanceFromTheMenuRecordsFromThenOn) {
    const fs::path cloud = dir / "cloud";
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "config.json")
        << nlohmann::json{{"cloudFolder", cloud.string()}, {"signInDelaySeconds", 0}}.dump();
    const fs::path analytics = dir / "data" / "analytics";
    // A file that does not exist reads as an empty list, the same as one without lines, so the
    // checks hold for data that was not written and for data that was deleted.
    const auto lines = [&analytics](const char* file) {
        std::vector<std::string> events;
        std::ifstream in(analytics / file);
        for (std::string line; std::getline(in, line);) {
            events.push_back(nlohmann::json::parse(line)["event"].get<std::string>());
        }
        return events;
    };
    // Checks all three files and names the one at fault in the failure message.
    const auto noLines = [&] {
        for (const char* file : {"engine.jsonl", "events.jsonl", "attribution.jsonl"}) {
            EXPECT_THAT(lines(file), ::testing::IsEmpty()) << file;
        }
    };

    // Refused, then level 1 won: nothing recorded, nobody signed in.
    const ProcessResult refused = Vorlix(
        "--headless --script " +
        Script("frames 2\nclick RejectButton\nwait 1.5\nswipe up\nwait 1.3\nstate\n"));
    ASSERT_EQ(refused.status, 0) << refused.err;
    const nlohmann::json after = nlohmann::json::parse(refused.out);
    EXPECT_EQ(after["prefs"]["ads-consent"], 0);
    EXPECT_EQ(after["prefs"]["autoAuthenticate"], 0);
    EXPECT_EQ(after["services"]["signedIn"], false);
    // Progress does not depend on the answer: level 1 was won after the refusal, so the stored
    // level is 2.
    EXPECT_EQ(after["prefs"]["savedLevel"], 2);
    noLines();
    EXPECT_FALSE(fs::exists(cloud / "Vorlix_SavedGame"));

    // The next start still does not sign in; the menu's control asks again and the
    // acceptance applies at once: the win after it is recorded, the level's load before it not.
    const ProcessResult accepted = Vorlix(
        "--headless --script " +
        Script("wait 1.2\ntap 270 480\nwait 0.5\nclick PrivacyButton\nframes 2\nstate\n"
               "click AcceptButton\nwait 2\nswipe up\nswipe right\nswipe up\nwait 1.3\n"
               "state\n"));
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    std::vector<nlohmann::json> states;
    std::istringstream out(accepted.out);
    for (std::string line; std::getline(out, line);) {
        states.push_back(nlohmann::json::parse(line));
    }
    // The first state is taken with the question open again, the second after the acceptance and
    // the three swipes that win level 2.
    ASSERT_EQ(states.size(), 2u) << accepted.out;
    EXPECT_EQ(states[0]["services"]["signedIn"], false);
    EXPECT_EQ(states[1]["prefs"]["ads-consent"], 1);
    EXPECT_EQ(states[1]["services"]["signedIn"], false) << "accepting is not signing in";
    EXPECT_EQ(lines("engine.jsonl"), (std::vector<std::string>{"gameflow.levelCompleted"}));
    EXPECT_EQ(lines("events.jsonl"), (std::vector<std::string>{"Privacy_Accepted"}));

    // Refused again from the menu: the lines recorded so far are deleted, and no more come.
    const ProcessResult again = Vorlix(
        "--headless --script " +
        Script("wait 1.2\ntap 270 480\nwait 0.5\nclick PrivacyButton\nframes 2\n"
               "click RejectButton\nwait 1\nswipe up\nwait 1.3\nstate\n"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["prefs"]["ads-consent"], 0);
    // The run before left lines in engine.jsonl and events.jsonl, so empty lists here mean that
    // the refusal removed them.
    noLines();
}

TEST_F(AppTest, VersionPrintsTheBuildsVersion) {
    const ProcessResult run = Vorlix("--version");
    EXPECT_EQ(run.status, 0);
    // Compares the whole output, so a log line or a second newline on standard output fails the
    // test.
    EXPECT_EQ(run.out, std::string("vorlix ") + VORLIX_VERSION + "\n");
}

// The program a player starts opens the game's own library: without it, it says so and
// fails, and still answers --version.
TEST_F(AppTest, TheLauncherWithoutTheGamesLibrarySaysSoAndFails) {
    // The binary is copied alone into a folder of its own, so a library lying beside the original
    // is not beside the copy.
    const fs::path alone = dir / "alone" / "vorlix";
    fs::create_directories(alone.parent_path());
    fs::copy_file(VORLIX_BINARY, alone);
    // Raw and not Vorlix(), which would start the binary in its usual place.
    const ProcessResult run = Raw(alone.string() + " --headless --frames 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("vorlix: the game cannot be started: "));
    EXPECT_THAT(run.err, HasSubstr("cannot be opened"));
    EXPECT_EQ(run.out, "");
    // The version must be answered without opening the library, so the same lone copy that fails
    // above ends with status 0 here.
    const ProcessResult version = Raw(alone.string() + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vorlix ") + VORLIX_VERSION + "\n");
}

}  // namespace
