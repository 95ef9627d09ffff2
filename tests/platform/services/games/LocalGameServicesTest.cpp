#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/services/games/LeaderboardScreen.h"
#include "platform/services/games/LocalGameServices.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

constexpr const char* SAVE = "Vorlix_SavedGame";
constexpr const char* BOARD = "VRLXLB100000000001";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two machines (two data folders) that share one cloud folder, each with its own local game
// services, stepped by one engine.
class LocalGameServicesTest : public ::testing::Test {
protected:
    LocalGameServicesTest() {
        // A named folder, shared by both: never made by the game.
        fs::create_directories(root / "cloud");
        here = &Add(root / "here");
        there = &Add(root / "there");
    }

    LocalGameServices& Add(const fs::path& data, bool signInFails = false, double delay = 0.0) {
        auto& services = engine.AddSystem(std::make_unique<LocalGameServices>(
            LocalGameServices::Settings{data, root / "cloud", signInFails, delay}));
        services.Initialize({true});
        services.setWaitForWrites(true);
        return services;
    }

    void Frames(int count = 3) {
        for (int i = 0; i < count; ++i) {
            runner.RunFrame();
        }
    }

    bool SignIn(LocalGameServices& services) {
        std::optional<bool> answer;
        services.Authenticate([&answer](bool success) { answer = success; });
        Frames();
        return answer.value_or(false);
    }

    struct Opened {
        SavedGameRequestStatus status = SavedGameRequestStatus::InternalError;
        SavedGameMetadata game;
    };
    // Opens with the game's settings; conflicts are answered by `choose` (the unmerged side
    // when it returns true) and recorded.
    Opened Open(LocalGameServices& services, bool prefetch = true,
                std::function<bool(const SavedGameData&, const SavedGameData&)> choose = nullptr) {
        Opened opened;
        services.OpenWithManualConflictResolution(
            SAVE, DataSource::ReadCacheOrNetwork, prefetch,
            [this, choose](SavedGameConflictResolver resolver, SavedGameMetadata original,
                           SavedGameData originalData, SavedGameMetadata unmerged,
                           SavedGameData unmergedData) {
                conflicts.push_back({originalData, unmergedData});
                const bool takeUnmerged = choose ? choose(originalData, unmergedData) : true;
                resolver.ChooseMetadata(takeUnmerged ? unmerged : original);
            },
            [&opened](SavedGameRequestStatus status, SavedGameMetadata game) {
                opened = {status, game};
            });
        Frames(6);
        return opened;
    }
    SavedGameRequestStatus Commit(LocalGameServices& services, const SavedGameMetadata& game,
                                  SavedGameData data) {
        SavedGameRequestStatus result = SavedGameRequestStatus::InternalError;
        services.CommitUpdate(game, {}, std::move(data),
                              [&result](SavedGameRequestStatus status, SavedGameMetadata) {
                                  result = status;
                              });
        Frames();
        return result;
    }
    SavedGameData Read(LocalGameServices& services, const SavedGameMetadata& game) {
        SavedGameData result;
        services.ReadBinaryData(game, [&result](SavedGameRequestStatus, SavedGameData data) {
            result = std::move(data);
        });
        Frames();
        return result;
    }
    std::string CloudFile() const { return ReadFile(root / "cloud" / SAVE); }
    nlohmann::json Meta() const {
        return nlohmann::json::parse(ReadFile(root / "cloud" / "Vorlix_SavedGame.meta.json"));
    }

    struct Conflict {
        SavedGameData original;
        SavedGameData unmerged;
    };

    LogCapture log;
    testing::TempFolder folder{"game-services"};
    const fs::path root = folder.path();
    Engine engine;
    HeadlessRunner runner{engine};
    LocalGameServices* here = nullptr;
    LocalGameServices* there = nullptr;
    std::vector<Conflict> conflicts;
};

TEST_F(LocalGameServicesTest, SignInAnswersInALaterFrameAsTheConfigurationSays) {
    bool answered = false;
    here->Authenticate([&answered](bool) { answered = true; });
    EXPECT_FALSE(answered);  // never inside the call
    runner.RunFrame();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(here->authenticated());
    EXPECT_FALSE(here->userName().empty());
    EXPECT_TRUE(fs::exists(root / "here" / "services.db"));

    LocalGameServices& refusing = Add(root / "refusing", true);
    EXPECT_FALSE(SignIn(refusing));
    EXPECT_FALSE(refusing.authenticated());
    refusing.setSignInOverride(true);
    EXPECT_TRUE(SignIn(refusing));
    refusing.SignOut();
    refusing.setSignInOverride(false);
    EXPECT_FALSE(SignIn(refusing));

    LocalGameServices& slow = Add(root / "slow", false, 0.5);
    std::optional<bool> answer;
    slow.Authenticate([&answer](bool success) { answer = success; });
    for (int i = 0; i < 25; ++i) {
        runner.RunFrame();  // 1/60 s
    }
    EXPECT_FALSE(answer.has_value());
    for (int i = 0; i < 10; ++i) {
        runner.RunFrame();  // 1/60 s
    }
    EXPECT_EQ(answer, true);
}

TEST_F(LocalGameServicesTest, ReportsAreAHistoryInServicesDbAndALowerOneKeepsTheBest) {
    std::optional<bool> signedOut;
    here->ReportScore(3, BOARD, [&signedOut](bool success) { signedOut = success; });
    Frames();
    EXPECT_EQ(signedOut, false);

    ASSERT_TRUE(SignIn(*here));
    for (const std::int64_t score : {1, 5, 2}) {
        here->ReportScore(score, BOARD, nullptr);
    }
    Frames();
    EXPECT_EQ(here->lastReportedScore(), 2);
    EXPECT_EQ(here->store()->Best(BOARD, here->userName()), 5);
    ASSERT_EQ(here->store()->History(BOARD, here->userName()).size(), 3u);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "here" / "services.db").c_str(), &db), SQLITE_OK);
    const auto scalar = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        std::string value;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(scalar("PRAGMA user_version"), "1");
    EXPECT_EQ(scalar("SELECT group_concat(score) FROM reports WHERE leaderboard_id = "
                     "'VRLXLB100000000001'"),
              "1,5,2");
    sqlite3_close(db);
}

TEST_F(LocalGameServicesTest, ADamagedStoreIsMovedAsideAndTheSignInGetsAFreshOne) {
    const fs::path data = root / "here";
    fs::create_directories(data);
    std::ofstream(data / "services.db") << "this is not a database, just some text on disk......";
    std::ofstream(data / "prefs.json") << "{\"savedLevel\": 9}\n";
    ASSERT_TRUE(SignIn(*here));
    here->ReportScore(8, BOARD, nullptr);
    Frames();
    EXPECT_EQ(here->store()->Best(BOARD, here->userName()), 8);
    EXPECT_EQ(ReadFile(data / "prefs.json"), "{\"savedLevel\": 9}\n");
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("services.db.damaged-20", 0) == 0) {
            ++asides;
            EXPECT_EQ(ReadFile(entry.path()).rfind("this is not a database", 0), 0u);
        }
    }
    EXPECT_EQ(asides, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(LocalGameServicesTest, AStoreOfANewerVersionIsLeftAloneAndTheSignInFails) {
    const fs::path data = root / "here";
    fs::create_directories(data);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "services.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE future (x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(SignIn(*here));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Leaderboard store: " + (data / "services.db").string() +
                                 " has schema version 7, newer than this game's 1; it is left "
                                 "as it is and not used"));
}

TEST_F(LocalGameServicesTest, ACommitWritesExactlyThePayloadAndItsVersionBeside) {
    ASSERT_TRUE(SignIn(*here));
    const Opened first = Open(*here);
    ASSERT_EQ(first.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(first.game.version, 0);
    EXPECT_TRUE(Read(*here, first.game).empty());

    ASSERT_EQ(Commit(*here, first.game, {2, 0, 0, 0}), SavedGameRequestStatus::Success);
    EXPECT_EQ(CloudFile(), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(Meta()["version"], 1);
    EXPECT_EQ(Meta()["writer"].get<std::string>().rfind(here->userName() + "@", 0), 0u);
    EXPECT_EQ(Meta()["time"].get<std::string>().size(), 20u);  // 2026-01-01T00:00:00Z
    // Our own commit keeps the handle open.
    EXPECT_TRUE(here->IsOpen(first.game));
    ASSERT_EQ(Commit(*here, first.game, {3, 0, 0, 0}), SavedGameRequestStatus::Success);
    EXPECT_EQ(Meta()["version"], 2);
    EXPECT_EQ(here->Peek(SAVE), (SavedGameData{3, 0, 0, 0}));

    // Nothing but the two files and no temporary left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "cloud")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{SAVE, "Vorlix_SavedGame.meta.json"}));
}

// A version no game reaches, in the cloud's metadata or this machine's copy, is doubtful
// metadata: read as version 0, so that the next commit's number still fits.
TEST_F(LocalGameServicesTest, AVersionBeyondAnyCommitCountReadsAsNoneAndTheNextCommitWorks) {
    fs::create_directories(root / "cloud");
    std::ofstream(root / "cloud" / SAVE, std::ios::binary) << std::string("\x05\x00\x00\x00", 4);
    std::ofstream(root / "cloud" / "Vorlix_SavedGame.meta.json")
        << R"({"version": 9223372036854775807, "writer": "there"})";
    fs::create_directories(root / "here" / "saves");
    std::ofstream(root / "here" / "saves" / "Vorlix_SavedGame.json")
        << R"({"version": 9223372036854775807, "data": "06000000", "time": 5})";
    ASSERT_TRUE(SignIn(*here));
    const Opened opened = Open(*here);
    ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(opened.game.version, 0);
    ASSERT_EQ(Commit(*here, opened.game, {7, 0, 0, 0}), SavedGameRequestStatus::Success);
    EXPECT_EQ(Meta()["version"], 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u) << "the metadata and the local copy";
}

// A commit killed mid-way leaves temporary files beside the files it would have replaced;
// the next open clears those of writers that are gone, and leaves a live writer's alone.
TEST_F(LocalGameServicesTest, TheOpenClearsTheTemporaryFilesOfAKilledCommit) {
    const std::string dead = ".tmp.99999999";  // beyond any pid
    const std::string live = ".tmp." + std::to_string(::getppid());
    const std::vector<fs::path> stale = {root / "cloud" / (std::string(SAVE) + dead),
                                         root / "cloud" / ("Vorlix_SavedGame.meta.json" + dead),
                                         root / "here" / "saves" / ("Vorlix_SavedGame.json" + dead)};
    const fs::path running = root / "cloud" / (std::string(SAVE) + live);
    for (const fs::path& file : stale) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "half";
    }
    std::ofstream(running) << "half";
    ASSERT_TRUE(SignIn(*here));
    ASSERT_EQ(Open(*here).status, SavedGameRequestStatus::Success);
    for (const fs::path& file : stale) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_TRUE(fs::exists(running));
}

TEST_F(LocalGameServicesTest, TheWriterThreadFlushesACommitWhileFramesGoOn) {
    ASSERT_TRUE(SignIn(*here));
    const Opened opened = Open(*here);
    here->setWaitForWrites(false);
    std::optional<SavedGameRequestStatus> status;
    here->CommitUpdate(opened.game, {}, {7, 0, 0, 0},
                       [&status](SavedGameRequestStatus s, SavedGameMetadata) { status = s; });
    // Still this machine's latest: the handle stays open while the commit is on its way.
    EXPECT_TRUE(here->IsOpen(opened.game));
    for (int i = 0; i < 2000 && !status; ++i) {
        runner.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(status, SavedGameRequestStatus::Success);
    EXPECT_EQ(CloudFile(), std::string("\x07\x00\x00\x00", 4));
    EXPECT_TRUE(here->IsOpen(opened.game));
}

TEST_F(LocalGameServicesTest, AnotherWritersCommitClosesTheHandleAndItsOwnCommitWaitsForAConflict) {
    ASSERT_TRUE(SignIn(*here));
    ASSERT_TRUE(SignIn(*there));
    const Opened mine = Open(*here);
    const Opened theirs = Open(*there);
    ASSERT_EQ(Commit(*there, theirs.game, {9, 0, 0, 0}), SavedGameRequestStatus::Success);
    EXPECT_FALSE(here->IsOpen(mine.game));
    EXPECT_TRUE(there->IsOpen(theirs.game));

    // Committed anyway: kept on this machine, the cloud untouched, offered at the next open.
    EXPECT_EQ(Commit(*here, mine.game, {14, 0, 0, 0}), SavedGameRequestStatus::ConflictPending);
    EXPECT_EQ(CloudFile(), std::string("\x09\x00\x00\x00", 4));
    const Opened again = Open(*here);
    ASSERT_EQ(again.status, SavedGameRequestStatus::Success);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].original, (SavedGameData{9, 0, 0, 0}));
    EXPECT_EQ(conflicts[0].unmerged, (SavedGameData{14, 0, 0, 0}));
    // The chosen (unmerged) version became the file; nothing waits any more.
    EXPECT_EQ(CloudFile(), std::string("\x0E\x00\x00\x00", 4));
    EXPECT_EQ(Read(*here, again.game), (SavedGameData{14, 0, 0, 0}));
    EXPECT_FALSE(there->IsOpen(theirs.game));
    Open(*here);
    EXPECT_EQ(conflicts.size(), 1u);
}

TEST_F(LocalGameServicesTest, ASyncToolsConflictCopyIsOfferedWithBothVersionsAndTheChoiceKept) {
    ASSERT_TRUE(SignIn(*here));
    Commit(*here, Open(*here).game, {9, 0, 0, 0});
    const fs::path copy = root / "cloud" / "Vorlix_SavedGame (other's conflicted copy 2026-01-02)";
    std::ofstream(copy, std::ios::binary) << std::string("\x0E\x00\x00\x00", 4);
    std::ofstream(root / "cloud" / "Vorlix_SavedGame.meta.sync-conflict-20260102-101010.json")
        << "{}";

    // The game keeps the original here; the copy is gone afterwards.
    const Opened opened = Open(*here, true, [](const SavedGameData&, const SavedGameData&) {
        return false;
    });
    ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].original, (SavedGameData{9, 0, 0, 0}));
    EXPECT_EQ(conflicts[0].unmerged, (SavedGameData{14, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(CloudFile(), std::string("\x09\x00\x00\x00", 4));

    // Without prefetching, the versions come without their data.
    std::ofstream(copy, std::ios::binary) << std::string("\x0E\x00\x00\x00", 4);
    Open(*here, false);
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_TRUE(conflicts[1].original.empty());
    EXPECT_TRUE(conflicts[1].unmerged.empty());
    EXPECT_EQ(CloudFile(), std::string("\x0E\x00\x00\x00", 4));
}

TEST_F(LocalGameServicesTest, AutomaticResolutionAndAnUnreachableFolderFollowTheOpensSettings) {
    ASSERT_TRUE(SignIn(*here));
    Commit(*here, Open(*here).game, {9, 0, 0, 0});
    const fs::path copy = root / "cloud" / "Vorlix_SavedGame.sync-conflict-20260102-101010-ABC";
    for (const auto strategy :
         {ConflictResolutionStrategy::UseOriginal, ConflictResolutionStrategy::UseUnmerged}) {
        std::ofstream(copy, std::ios::binary) << std::string("\x0E\x00\x00\x00", 4);
        SavedGameRequestStatus status = SavedGameRequestStatus::InternalError;
        here->OpenWithAutomaticConflictResolution(
            SAVE, DataSource::ReadNetworkOnly, strategy,
            [&status](SavedGameRequestStatus s, SavedGameMetadata) { status = s; });
        Frames();
        EXPECT_EQ(status, SavedGameRequestStatus::Success);
        EXPECT_FALSE(fs::exists(copy));
    }
    EXPECT_EQ(CloudFile(), std::string("\x0E\x00\x00\x00", 4));

    // A synced folder that is not mounted: the cache answers when asked to, else a timeout.
    LocalGameServices& away = engine.AddSystem(std::make_unique<LocalGameServices>(
        LocalGameServices::Settings{root / "here", root / "unmounted" / "cloud", false, 0.0}));
    away.Initialize({true});
    away.setWaitForWrites(true);
    ASSERT_TRUE(SignIn(away));
    const Opened cached = Open(away);
    EXPECT_EQ(cached.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(Read(away, cached.game), (SavedGameData{14, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(root / "unmounted"));
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    away.OpenWithAutomaticConflictResolution(
        SAVE, DataSource::ReadNetworkOnly, ConflictResolutionStrategy::UseMostRecentlyModified,
        [&status](SavedGameRequestStatus s, SavedGameMetadata) { status = s; });
    Frames();
    EXPECT_EQ(status, SavedGameRequestStatus::TimeoutError);
}

TEST_F(LocalGameServicesTest, BadNamesHandlesAndSignedOutCallsAreRefused) {
    std::vector<SavedGameRequestStatus> statuses;
    const auto record = [&statuses](SavedGameRequestStatus s, SavedGameMetadata) {
        statuses.push_back(s);
    };
    here->OpenWithManualConflictResolution(SAVE, DataSource::ReadCacheOrNetwork, true, nullptr,
                                           record);
    ASSERT_TRUE(SignIn(*here));
    for (const char* name : {"../prefs", "", "a/b", "Vorlix SavedGame"}) {
        here->OpenWithManualConflictResolution(name, DataSource::ReadCacheOrNetwork, true,
                                               nullptr, record);
    }
    here->CommitUpdate(SavedGameMetadata{SAVE, 0, "", "", 999}, {}, {1, 0, 0, 0}, record);
    Frames();
    EXPECT_EQ(statuses,
              (std::vector<SavedGameRequestStatus>{
                  SavedGameRequestStatus::AuthenticationError, SavedGameRequestStatus::BadInputError,
                  SavedGameRequestStatus::BadInputError, SavedGameRequestStatus::BadInputError,
                  SavedGameRequestStatus::BadInputError, SavedGameRequestStatus::BadInputError}));
    EXPECT_FALSE(fs::exists(root / "prefs"));
}

TEST_F(LocalGameServicesTest, TheLeaderboardScreenTakesTheBackAndArrowKeysAndCloses) {
    auto& keyboard = engine.AddSystem(std::make_unique<Keyboard>(), -1);
    here->ShowLeaderboardUI(BOARD);
    EXPECT_FALSE(here->leaderboardOpen());  // signed out
    ASSERT_TRUE(SignIn(*here));
    here->ReportScore(4, BOARD, nullptr);
    here->ShowLeaderboardUI(BOARD);
    EXPECT_TRUE(here->leaderboardOpen());
    EXPECT_NE(engine.FindObject(LeaderboardScreen::CLOSE_BUTTON), nullptr);

    keyboard.Press(Key::Left);
    runner.RunFrame();
    EXPECT_FALSE(keyboard.WasPressed(Key::Left));
    EXPECT_TRUE(here->leaderboardOpen());
    keyboard.Press(Key::Back);
    runner.RunFrame();
    EXPECT_FALSE(keyboard.WasPressed(Key::Back));
    EXPECT_FALSE(here->leaderboardOpen());
    EXPECT_EQ(engine.FindObject(LeaderboardScreen::OBJECT_NAME), nullptr);
}

TEST(LeaderboardChartTest, BarsHoldTheBestSoFarOverEqualSpansOfTime) {
    using Report = LeaderboardStore::Report;
    EXPECT_TRUE(LeaderboardScreen::ChartBars({}).empty());
    const std::vector<Report> sameMoment = {{"", "", 1, 50}, {"", "", 3, 50}, {"", "", 2, 50}};
    EXPECT_EQ(LeaderboardScreen::ChartBars(sameMoment), (std::vector<std::int64_t>{1, 3, 3}));
    std::vector<Report> spread;
    for (int i = 0; i <= 48; ++i) {
        spread.push_back({"", "", i / 2, 1000 + i * 10});
    }
    const std::vector<std::int64_t> bars = LeaderboardScreen::ChartBars(spread);
    ASSERT_EQ(bars.size(), LeaderboardScreen::MAX_BARS);
    EXPECT_EQ(bars.front(), 1);
    EXPECT_EQ(bars.back(), 24);
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
}

}  // namespace
}  // namespace vorlix
