// The game's online services end to end: real game processes against a real server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Direction.h"
#include "levels/LevelSolver.h"
#include "levels/LevelSupply.h"
#include "tests/app/PinnedLocale.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The server as the game tests want it: proofs as fast as a script plays, ranks never stale.
const std::vector<std::string> FAST{"--play-time-scale", "0", "--rank-cache-ms", "0"};

BakeLevelData Table() {
    const char* source = std::getenv("VORLIX_SOURCE_DIR");
    BakeLevelDataLoad load =
        BakeLevelData::Load(std::string(source ? source : ".") + "/assets/baked_seeds.json");
    return load.ok() ? std::move(*load.data) : BakeLevelData();
}

json Solution(std::int32_t levelID) {
    DeliveredLevel level = LevelSupply::Deliver(levelID, Table());
    std::vector<Coords> moves = level.model->solution() && !level.model->solution()->empty()
                                    ? *level.model->solution()
                                    : LevelSolver::Solve(*level.model).solution;
    json names = json::array();
    for (const Coords move : moves) {
        names.push_back(std::string(DirectionName(move)));
    }
    return names;
}

// Another player: proves levels 1..`levels` and reports that score.
void Player(HttpClient& client, const std::string& seed, const std::string& name, int levels) {
    const Session session = SignIn(client, seed, name);
    for (int level = 1; level <= levels; ++level) {
        const Reply proof = client.Send("POST", "/v1/proofs",
                                        json{{"level", level}, {"moves", Solution(level)}},
                                        session.token);
        ASSERT_EQ(proof.status, 200) << proof.body;
    }
    ASSERT_EQ(client.Send("POST", "/v1/leaderboard/score", json{{"score", levels}}, session.token)
                  .status,
              200);
}

class OnlineEndToEnd : public ::testing::Test {
protected:
    OnlineEndToEnd() {
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    ~OnlineEndToEnd() override { fs::remove_all(mDir); }

    // A data folder of a player past the consent screen, pointed at the server on `port`.
    fs::path DataFolder(const std::string& name, std::uint16_t port) {
        const fs::path folder = mDir / name;
        fs::create_directories(folder);
        std::ofstream(folder / "prefs.json") << json{{"ads-consent", 1}, {"first_boot", 1}}.dump();
        std::ofstream(folder / "config.json")
            << json{{"servicesUrl", "http://127.0.0.1:" + std::to_string(port)}}.dump();
        return folder;
    }

    // Runs a headless session; `onLine` sees every line of its log as it comes (the game
    // stopped meanwhile with SIGSTOP is what makes a moment exact). The last state line.
    json Play(const fs::path& data, const std::string& script,
              const std::function<void(const std::string&, pid_t)>& onLine = {},
              const std::string& linkCode = "") {
        const fs::path scriptFile = mDir / "session.txt";
        std::ofstream(scriptFile) << script;
        const fs::path out = mDir / "out.json";
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(pipeFds[1], 2);
            ::close(pipeFds[0]);
            const std::string cache = (mDir / "cache").string();
            std::vector<std::string> args{VORLIX_BINARY, "--headless", "--script", scriptFile.string(),
                                          "--data-dir", data.string(), "--cache-dir", cache};
            if (!linkCode.empty()) {
                args.insert(args.end(), {"--link", linkCode});
            }
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(VORLIX_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        FILE* log = ::fdopen(pipeFds[0], "r");
        char buffer[8192];
        mLog.clear();
        while (std::fgets(buffer, sizeof buffer, log) != nullptr) {
            mLog += buffer;
            if (onLine) {
                onLine(buffer, pid);
            }
        }
        std::fclose(log);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mLog;
        std::ifstream in(out);
        std::string last;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) last = line;
        }
        return json::parse(last, nullptr, false);
    }

    // Signs in as the game of `data` would, with its device key.
    Session AsTheGame(HttpClient& client, const fs::path& data) {
        std::ifstream in(data / "online" / "device-key");
        std::string key;
        in >> key;
        const Reply reply =
            client.Send("POST", "/v1/auth/device", json{{"deviceKey", key}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        const json body = reply.json();
        return Session{body.value("accountId", std::int64_t{0}), body.value("token", ""),
                       body.value("refreshToken", "")};
    }

    const fs::path mDir = fs::temp_directory_path() / ("vorlix-online-" + std::to_string(::getpid()));
    std::string mLog;
};

// Level 1 is won by one swipe up; the next board comes with a tap.
constexpr const char* WIN_LEVEL_ONE = "swipe up\nwait 1.3\n";

TEST_F(OnlineEndToEnd, AWinIsProvenAndTakesItsRankAmongThePlayers) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_rank");
    ServerProcess server(db.conninfo(), FAST);
    HttpClient client = server.Client();
    Player(client, "ahead", "Ahead", 3);
    Player(client, "level", "Level", 1);

    const fs::path data = DataFolder("player", server.port());
    const json state = Play(data, std::string("frames 2\nwait 2.6\n") + WIN_LEVEL_ONE + "state\n");
    const json& services = state["services"];
    EXPECT_EQ(services["signedIn"], true) << mLog;
    EXPECT_EQ(services["lastScore"], 1);
    EXPECT_EQ(services["cloudLevel"], 2);
    // 3, then two players with 1: competition ranks 1, 2, 2.
    EXPECT_EQ(services["online"]["rank"], 2);
    EXPECT_EQ(services["online"]["pendingProofs"], 0);
    EXPECT_EQ(services["online"]["pendingSaves"], 0);
    EXPECT_EQ(services["online"]["pendingEvents"], 0);

    // The device key is the player's alone.
    struct stat key {};
    ASSERT_EQ(::stat((data / "online" / "device-key").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    std::string deviceKey;
    std::ifstream(data / "online" / "device-key") >> deviceKey;
    EXPECT_EQ(deviceKey.size(), 43u);
    EXPECT_EQ(mLog.find(deviceKey), std::string::npos);

    const Session game = AsTheGame(client, data);
    EXPECT_EQ(services["online"]["account"], game.account);
    const json me = client.Send("GET", "/v1/accounts/me", json(), game.token).json();
    EXPECT_EQ(me["proven"], 1);
    EXPECT_EQ(me["score"], 1);
    const json top = client.Send("GET", "/v1/leaderboard/top?limit=10", json(), game.token).json();
    ASSERT_EQ(top["entries"].size(), 3u);
    EXPECT_EQ(top["entries"][0]["name"], "Ahead");
    EXPECT_EQ(top["entries"][0]["rank"], 1);
    bool found = false;
    for (const json& entry : top["entries"]) {
        if (entry["accountId"] == game.account) {
            found = true;
            EXPECT_EQ(entry["rank"], 2);
            EXPECT_EQ(entry["score"], 1);
        }
    }
    EXPECT_TRUE(found) << top.dump();
    const json save =
        client.Send("GET", "/v1/accounts/me/saves/Vorlix_SavedGame", json(), game.token).json();
    EXPECT_EQ(save["version"], 1);
    EXPECT_EQ(save["data"], "AgAAAA==");  // level 2, little-endian
    // The analytics lines went up once each, in order, under the game's account.
    const DbResult events = db.sql().Exec(
        "SELECT count(*), count(DISTINCT seq), min(seq), max(seq), "
        "count(*) FILTER (WHERE account_id = $1) FROM events",
        {std::to_string(game.account)});
    std::ifstream engineLines(data / "analytics" / "engine.jsonl");
    std::int64_t lines = 0;
    for (std::string line; std::getline(engineLines, line);) ++lines;
    EXPECT_GE(lines, 3);
    EXPECT_EQ(events.Int(0, 0), lines);
    EXPECT_EQ(events.Int(0, 1), lines);
    EXPECT_EQ(events.Int(0, 2), 0);
    EXPECT_EQ(events.Int(0, 4), lines);
    // The remote configuration came from the same server.
    EXPECT_NE(mLog.find("values from http://127.0.0.1:" + std::to_string(server.port()) +
                        "/v1/config"),
              std::string::npos)
        << mLog;
}

TEST_F(OnlineEndToEnd, TheServerStoppedWhileAGamePlaysLosesNothing) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_outage");
    auto server = std::make_unique<ServerProcess>(db.conninfo(), FAST);
    const std::uint16_t port = server->port();
    std::vector<std::string> samePort = FAST;
    samePort.insert(samePort.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});

    const fs::path data = DataFolder("player", port);
    bool stopped = false;
    bool restarted = false;
    // Signed in and the saved game read: the server goes; once the win's proof is kept, it
    // comes back. The game is held still (SIGSTOP) while the server changes.
    const json state = Play(
        data, std::string("frames 2\nwait 2.6\nwait 10\n") + WIN_LEVEL_ONE + "wait 60\nstate\n",
        [&](const std::string& line, pid_t game) {
            if (!stopped && line.find("Saved data is empty.") != std::string::npos) {
                ::kill(game, SIGSTOP);
                server.reset();
                stopped = true;
                ::kill(game, SIGCONT);
            } else if (stopped && !restarted &&
                       line.find("the proof of level 1 waits in the data folder") != std::string::npos) {
                ::kill(game, SIGSTOP);
                // What waits is on disk before the server is back.
                std::ifstream proofs(data / "online" / "proofs.json");
                const json kept = json::parse(proofs, nullptr, false);
                EXPECT_EQ(kept.size(), 1u);
                EXPECT_TRUE(fs::exists(data / "saves" / "online" / "Vorlix_SavedGame.json"));
                server = std::make_unique<ServerProcess>(db.conninfo(), samePort);
                restarted = true;
                ::kill(game, SIGCONT);
            }
        });
    ASSERT_TRUE(stopped && restarted) << mLog;
    const json& online = state["services"]["online"];
    EXPECT_EQ(online["pendingProofs"], 0) << mLog;
    EXPECT_EQ(online["pendingSaves"], 0);
    EXPECT_EQ(online["pendingEvents"], 0);
    EXPECT_EQ(state["services"]["lastScore"], 1);
    EXPECT_EQ(state["services"]["cloudLevel"], 2);
    EXPECT_EQ(state["prefs"]["savedLevel"], 2);

    HttpClient client = server->Client();
    const Session game = AsTheGame(client, data);
    const json me = client.Send("GET", "/v1/accounts/me", json(), game.token).json();
    EXPECT_EQ(me["proven"], 1);
    EXPECT_EQ(me["score"], 1);
    const json save =
        client.Send("GET", "/v1/accounts/me/saves/Vorlix_SavedGame", json(), game.token).json();
    EXPECT_EQ(save["version"], 1);
    EXPECT_EQ(save["data"], "AgAAAA==");
}

// With no server at all the sign-in fails as any sign-in does (the alert), the win is kept,
// and the next start with the server there sends it.
TEST_F(OnlineEndToEnd, AWinPlayedWithoutTheServerGoesUpAtTheNextStart) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_later");
    auto server = std::make_unique<ServerProcess>(db.conninfo(), FAST);
    const std::uint16_t port = server->port();
    server.reset();
    const fs::path data = DataFolder("player", port);

    const json offline = Play(data, std::string("frames 2\nwait 2.6\n") + "dialog Ok\nframes 2\n" +
                                        WIN_LEVEL_ONE + "state\n");
    EXPECT_EQ(offline["services"]["signedIn"], false);
    EXPECT_EQ(offline["services"]["online"]["pendingProofs"], 1) << mLog;
    EXPECT_EQ(offline["prefs"]["savedLevel"], 2);
    EXPECT_NE(mLog.find("SocialService.OnAuthenticate(False)"), std::string::npos);

    std::vector<std::string> samePort = FAST;
    samePort.insert(samePort.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    server = std::make_unique<ServerProcess>(db.conninfo(), samePort);
    const json online = Play(data, "frames 2\nwait 3\nstate\n");
    EXPECT_EQ(online["services"]["signedIn"], true) << mLog;
    EXPECT_EQ(online["services"]["online"]["pendingProofs"], 0);
    EXPECT_EQ(online["services"]["online"]["rank"], 1);
    HttpClient client = server->Client();
    const Session game = AsTheGame(client, data);
    EXPECT_EQ(client.Send("GET", "/v1/accounts/me", json(), game.token).json()["score"], 1);
}

// A code that cannot be one ends the start at once, saying what it takes.
TEST_F(OnlineEndToEnd, ALinkCodeThatCannotBeOneIsRefusedAtTheStart) {
    for (const char* code : {"Q5HX", "Q5HXTRB0", "Q5HXTRB4X"}) {
        SCOPED_TRACE(code);
        const std::string command = std::string(VORLIX_BINARY) + " --headless --link " + code +
                                    " --data-dir " + (mDir / "data").string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        const int status = ::pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(out.find("--link takes the 8-character code"), std::string::npos) << out;
    }
}

// A player who declined the consent screen: the game plays online, nothing of its analytics
// leaves the data folder.
TEST_F(OnlineEndToEnd, NoAnalyticsAreSentForAPlayerWhoDeclined) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_declined");
    ServerProcess server(db.conninfo(), FAST);
    const fs::path data = DataFolder("player", server.port());
    std::ofstream(data / "prefs.json") << json{{"ads-consent", 0}, {"first_boot", 1}}.dump();
    const json state = Play(data, std::string("frames 2\nwait 2.6\n") + WIN_LEVEL_ONE + "state\n");
    EXPECT_EQ(state["services"]["signedIn"], true) << mLog;
    EXPECT_EQ(state["services"]["online"]["pendingProofs"], 0);
    EXPECT_EQ(state["services"]["online"]["pendingEvents"], nullptr);
    // A refusal records nothing, so there is nothing to send either.
    const fs::path recorded = data / "analytics" / "engine.jsonl";
    EXPECT_TRUE(!fs::exists(recorded) || fs::file_size(recorded) == 0);
    EXPECT_EQ(db.sql().Exec("SELECT count(*) FROM events").Int(0, 0), 0);
}

// Two data folders, one account: the second joins with the code the first one's
// leaderboard screen shows, and picks up the first one's win at its sign-in.
TEST_F(OnlineEndToEnd, ASecondDeviceLinkedWithACodeSharesTheAccountAndItsProgress) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_link");
    ServerProcess server(db.conninfo(), FAST);
    HttpClient client = server.Client();
    const fs::path one = DataFolder("one", server.port());
    const json won = Play(one, std::string("frames 2\nwait 2.6\n") + WIN_LEVEL_ONE +
                                   "tap 270 480\nwait 1.5\ntap 270 480\nwait 0.5\n"
                                   "click LeaderboardButton\nframes 8\nstate\n");
    EXPECT_EQ(won["services"]["leaderboardOpen"], true) << mLog;
    EXPECT_EQ(won["services"]["online"]["rank"], 1);

    const Session first = AsTheGame(client, one);
    const Reply link = client.Send("POST", "/v1/link", json::object(), first.token);
    ASSERT_EQ(link.status, 201) << link.body;
    const std::string code = link.json()["code"];

    const fs::path two = DataFolder("two", server.port());
    const json joined = Play(two, "frames 2\nwait 3\nstate\n", {}, code);
    EXPECT_EQ(joined["services"]["online"]["account"], first.account) << mLog;
    EXPECT_EQ(joined["prefs"]["savedLevel"], 2);
    EXPECT_EQ(joined["level"], 1);  // the level on screen stays this device's own
    EXPECT_NE(mLog.find("this device joined the account"), std::string::npos);
    EXPECT_EQ(mLog.find(code), std::string::npos);

    // A code works once: a third device that tries it keeps an account of its own.
    const fs::path three = DataFolder("three", server.port());
    const json alone = Play(three, "frames 2\nwait 3\nstate\n", {}, code);
    EXPECT_EQ(alone["services"]["signedIn"], true) << mLog;
    EXPECT_NE(alone["services"]["online"]["account"], first.account);
    EXPECT_NE(mLog.find("the link code is not valid"), std::string::npos);
}

// The remote configuration is kept with its ETag: the next start asks only whether it
// changed, gets 304 and plays with the kept values; a change on the server is fetched whole.
TEST_F(OnlineEndToEnd, TheRemoteConfigurationIsFetchedWholeOnlyWhenItChanged) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("online_config");
    ASSERT_EQ(RunServer({"config", "set", "hintPrice", "3"}, db.conninfo()).exitCode, 0);
    ASSERT_EQ(RunServer({"config", "set", "greeting", "hello"}, db.conninfo()).exitCode, 0);
    ServerProcess server(db.conninfo(), FAST);
    HttpClient client = server.Client();
    const fs::path data = DataFolder("player", server.port());
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/config";
    const auto notModified = [&] {
        const std::string metrics = client.Send("GET", "/metrics").body;
        const std::string series = "vorlix_http_requests_total{route=\"GET /v1/config\",status=\"304\"} ";
        const std::size_t at = metrics.find(series);
        return at == std::string::npos ? 0 : std::stoi(metrics.substr(at + series.size()));
    };
    const auto kept = [&] {
        std::ifstream in(data / "remote-config.kept.json");
        return json::parse(in, nullptr, false);
    };

    Play(data, "frames 2\nwait 1\n");
    EXPECT_NE(mLog.find("fetched 2 values from " + address), std::string::npos) << mLog;
    const json first = kept();
    ASSERT_TRUE(first.is_object()) << mLog;
    EXPECT_EQ(first["address"], address);
    EXPECT_EQ(json::parse(first["body"].get<std::string>()), json({{"hintPrice", 3}, {"greeting", "hello"}}));
    EXPECT_EQ(notModified(), 0);

    // Unchanged: answered 304, and the kept values are the ones fetched.
    Play(data, "frames 2\nwait 1\n");
    EXPECT_EQ(notModified(), 1);
    EXPECT_NE(mLog.find(address + " is unchanged"), std::string::npos) << mLog;
    EXPECT_NE(mLog.find("fetched 2 values from " + address), std::string::npos) << mLog;
    EXPECT_EQ(kept(), first);

    // Changed: the whole new document, kept with its new tag.
    ASSERT_EQ(RunServer({"config", "set", "hintPrice", "4"}, db.conninfo()).exitCode, 0);
    Play(data, "frames 2\nwait 1\n");
    EXPECT_EQ(notModified(), 1);
    EXPECT_EQ(mLog.find("is unchanged"), std::string::npos) << mLog;
    const json second = kept();
    EXPECT_NE(second["etag"], first["etag"]);
    EXPECT_EQ(json::parse(second["body"].get<std::string>())["hintPrice"], 4);

    // A kept file that is damaged is not sent back as a tag: the whole document comes again.
    std::ofstream(data / "remote-config.kept.json") << R"({"address": "cut off)";
    Play(data, "frames 2\nwait 1\n");
    EXPECT_EQ(notModified(), 1);
    EXPECT_NE(mLog.find("is not a kept document"), std::string::npos) << mLog;
    EXPECT_NE(mLog.find("fetched 2 values from " + address), std::string::npos) << mLog;
    EXPECT_EQ(kept(), second);
}

}  // namespace
}  // namespace vorlix::server::test
