#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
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
        services.Initialize({true, 4});  // the game's saved game: a 4-byte level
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
        Frames(40);  // a frame per conflict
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
    void WriteCloudFile(const std::string& bytes) const {
        std::ofstream(root / "cloud" / SAVE, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The names in the cloud folder that begin with `prefix`.
    std::vector<std::string> CloudNames(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "cloud")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The higher 4-byte level wins a conflict; the unmerged side on a tie.
    static bool Higher(const SavedGameData& original, const SavedGameData& unmerged) {
        const auto level = [](const SavedGameData& data) {
            return data.size() == 4 ? data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24 : -1;
        };
        return level(unmerged) >= level(original);
    }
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

// Another program holding services.db locked: the report waits off the main thread (the frame
// goes on) and is stored once the lock goes, not dropped.
TEST_F(LocalGameServicesTest, ABusyStoreKeepsTheReportAndStoresItLater) {
    ASSERT_TRUE(SignIn(*here));
    here->setWaitForWrites(false);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root / "here" / "services.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::optional<bool> answer;
    here->ReportScore(6, BOARD, [&answer](bool stored) { answer = stored; });
    EXPECT_EQ(here->store()->waiting(), 1u);
    for (int i = 0; i < 100 && !log.Contains(LogLevel::Warning, "Leaderboard store: " +
                                                  (root / "here" / "services.db").string() +
                                                  " is busy (another program holds it); the "
                                                  "score waits and is tried again");
         ++i) {
        runner.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(here->store()->waiting(), 1u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (int i = 0; i < 300 && !answer; ++i) {
        runner.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answer, true);
    EXPECT_EQ(here->store()->Best(BOARD, here->userName()), 6);
    EXPECT_EQ(here->lastReportedScore(), 6);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// A store damaged inside (its check finds hundreds of problems, one a line): set aside with
// one line in the log.
TEST_F(LocalGameServicesTest, AStoreDamagedInsideIsSetAsideWithOneLine) {
    const fs::path file = root / "here" / "services.db";
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA page_size = 4096; CREATE TABLE t (x);", nullptr, nullptr, nullptr);
    // One transaction: the same pages without a wait for the disk after every row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 2000; ++i) {
        sqlite3_exec(db, "INSERT INTO t VALUES ('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx')",
                     nullptr, nullptr, nullptr);
    }
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    {
        std::fstream damage(file, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(4096 * 2 + 100);
        damage << std::string(300, '\xAB');
    }
    ASSERT_TRUE(SignIn(*here));
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    for (const auto& entry : log.entries()) {
        if (entry.level == LogLevel::Error) {
            EXPECT_EQ(entry.message.find('\n'), std::string::npos) << entry.message;
            EXPECT_LT(entry.message.size(), 2 * file.string().size() + 320) << entry.message;
        }
    }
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
    away.Initialize({true, 4});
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

// A cloud file that is not 4 bytes, or not a file, is no saved game of this game: it is moved
// aside, never handed to the game as a level, and the next commit puts one in its place.
TEST_F(LocalGameServicesTest, ACloudFileThatIsNotASavedGameIsKeptAsideAndReadAsNone) {
    std::ofstream(root / "elsewhere", std::ios::binary) << std::string("\x07\x00\x00\x00", 4);
    const std::vector<std::function<void()>> plant = {
        [this] { WriteCloudFile("hello world"); },
        [this] { WriteCloudFile(std::string(3 << 20, 'x')); },
        [this] { WriteCloudFile(std::string((3 << 20) + 1, 'x')); },
        [this] { WriteCloudFile("\x07\x00"); },
        [this] { fs::create_symlink(root / "elsewhere", root / "cloud" / SAVE); },
    };
    ASSERT_TRUE(SignIn(*here));
    for (std::size_t i = 0; i < plant.size(); ++i) {
        SCOPED_TRACE(i);
        fs::remove(root / "cloud" / SAVE);
        for (const std::string& name : CloudNames(std::string(SAVE) + ".corrupt-")) {
            fs::remove(root / "cloud" / name);
        }
        plant[i]();
        log.Clear();
        const Opened opened = Open(*here);
        ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
        EXPECT_TRUE(Read(*here, opened.game).empty());
        EXPECT_EQ(CloudNames(std::string(SAVE) + ".corrupt-").size(), 1u);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_FALSE(here->Peek(SAVE).has_value());
        ASSERT_EQ(Commit(*here, opened.game, {5, 0, 0, 0}), SavedGameRequestStatus::Success);
        EXPECT_EQ(CloudFile(), std::string("\x05\x00\x00\x00", 4));
    }
    EXPECT_EQ(ReadFile(root / "elsewhere"), std::string("\x07\x00\x00\x00", 4));
}

// A level put into the cloud without a new version (copied by hand, its metadata not synced)
// is never written over: neither by a commit on an open handle nor by one that waited on this
// machine; the game is asked, and the higher level stays.
TEST_F(LocalGameServicesTest, ACommitNeverReplacesACloudFileItHasNotSeen) {
    struct Case {
        const char* name;
        bool keepMeta;
    };
    for (const Case c : {Case{"under the old metadata", true}, Case{"without metadata", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "cloud");
        fs::remove_all(root / "here" / "saves");
        fs::create_directories(root / "cloud");
        conflicts.clear();
        ASSERT_TRUE(SignIn(*here));
        const Opened opened = Open(*here);
        ASSERT_EQ(Commit(*here, opened.game, {3, 0, 0, 0}), SavedGameRequestStatus::Success);
        // This machine's copy follows its own commits, not only its opens.
        const std::string local = ReadFile(root / "here" / "saves" / "Vorlix_SavedGame.json");
        EXPECT_EQ(nlohmann::json::parse(local)["version"], 1);
        EXPECT_EQ(nlohmann::json::parse(local)["data"], "03000000");

        // On an open handle: the file changed under the same version.
        WriteCloudFile(std::string("\x32\x00\x00\x00", 4));
        if (!c.keepMeta) {
            fs::remove(root / "cloud" / "Vorlix_SavedGame.meta.json");
        }
        EXPECT_FALSE(here->IsOpen(opened.game));
        EXPECT_EQ(Commit(*here, opened.game, {4, 0, 0, 0}), SavedGameRequestStatus::ConflictPending);
        EXPECT_EQ(CloudFile(), std::string("\x32\x00\x00\x00", 4));

        // The commit that waited is offered, not written, though its base may match.
        const Opened again = Open(*here, true, Higher);
        ASSERT_EQ(again.status, SavedGameRequestStatus::Success);
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].unmerged, (SavedGameData{4, 0, 0, 0}));
        EXPECT_EQ(CloudFile(), std::string("\x32\x00\x00\x00", 4));
        EXPECT_EQ(Read(*here, again.game), (SavedGameData{50, 0, 0, 0}));
        here->SignOut();
    }
}

// A conflict copy is removed only once it has been read and merged; one that cannot be read
// (too large, still being written) stays, is named in the log with its reason, and is merged
// by a later open once it can be read.
TEST_F(LocalGameServicesTest, AConflictCopyThatCannotBeReadStaysForALaterOpen) {
    ASSERT_TRUE(SignIn(*here));
    Commit(*here, Open(*here).game, {9, 0, 0, 0});
    const fs::path huge = root / "cloud" / "Vorlix_SavedGame (huge conflicted copy)";
    const fs::path partial = root / "cloud" / "Vorlix_SavedGame.sync-conflict-20260102-101010";
    const fs::path whole = root / "cloud" / "Vorlix_SavedGame (whole conflicted copy)";
    std::ofstream(huge) << "x";
    fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: a gigabyte that takes no room
    std::ofstream(partial, std::ios::binary) << std::string("\x14\x00", 2);
    std::ofstream(whole, std::ios::binary) << std::string("\x0B\x00\x00\x00", 4);

    ASSERT_EQ(Open(*here, true, Higher).status, SavedGameRequestStatus::Success);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].unmerged, (SavedGameData{11, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(whole));
    EXPECT_TRUE(fs::exists(huge));
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Saved games: " + huge.string() +
                                 " cannot be read (is too large (1073741824 bytes)); left for "
                                 "the next open"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Saved games: " + partial.string() +
                                 " cannot be read (holds 2 bytes, not the 4 of a saved game); "
                                 "left for the next open"));
    EXPECT_EQ(CloudFile(), std::string("\x0B\x00\x00\x00", 4));

    // The sync tool finishes the copy: merged at the next open.
    std::ofstream(partial, std::ios::binary) << std::string("\x14\x00\x00\x00", 4);
    ASSERT_EQ(Open(*here, true, Higher).status, SavedGameRequestStatus::Success);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(huge));
    EXPECT_EQ(CloudFile(), std::string("\x14\x00\x00\x00", 4));
}

// A cloud folder nothing can be written to (a read-only share): a merged copy that cannot be
// removed is tried once per open, not again and again; a copy's higher level still reaches
// the game, and the copy stays for an open that can write.
TEST_F(LocalGameServicesTest, AReadOnlyFolderStillHandsTheGameTheHigherLevel) {
    ASSERT_TRUE(SignIn(*here));
    Commit(*here, Open(*here).game, {9, 0, 0, 0});
    const fs::path lower = root / "cloud" / "Vorlix_SavedGame.sync-conflict-1";
    const fs::path copy = root / "cloud" / "Vorlix_SavedGame (other's conflicted copy)";
    std::ofstream(lower, std::ios::binary) << std::string("\x05\x00\x00\x00", 4);
    fs::last_write_time(lower, fs::last_write_time(lower) - std::chrono::hours(1));
    std::ofstream(copy, std::ios::binary) << std::string("\x0E\x00\x00\x00", 4);
    const std::string cloud = (root / "cloud").string();
    // Root writes through permissions; an immutable folder refuses it too.
    if (std::system(("chattr +i '" + cloud + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr is not available here";
    }
    struct Unlock {
        std::string folder;
        ~Unlock() {
            // A folder left immutable is named by the temporary folder's removal.
            if (std::system(("chattr -i '" + folder + "'").c_str()) != 0) {
            }
        }
    } unlock{cloud};
    const Opened opened = Open(*here, true, Higher);
    ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(Read(*here, opened.game), (SavedGameData{14, 0, 0, 0}));
    EXPECT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << "the removal and the write";
    EXPECT_EQ(CloudFile(), std::string("\x09\x00\x00\x00", 4));
    EXPECT_TRUE(fs::exists(lower));
    EXPECT_TRUE(fs::exists(copy));
}

// More conflicts than one open settles: what was merged stands and the open still succeeds
// with the cloud's version; the rest are merged by the next open.
TEST_F(LocalGameServicesTest, AnOpenWithManyConflictCopiesMergesWhatItReadAndLeavesTheRest) {
    ASSERT_TRUE(SignIn(*here));
    Commit(*here, Open(*here).game, {30, 0, 0, 0});
    for (int i = 1; i <= 20; ++i) {
        std::ofstream(root / "cloud" / ("Vorlix_SavedGame.sync-conflict-" + std::to_string(i)),
                      std::ios::binary)
            << std::string(1, static_cast<char>(i)) << std::string(3, '\0');
    }
    const Opened opened = Open(*here, true, Higher);
    ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(Read(*here, opened.game), (SavedGameData{30, 0, 0, 0}));
    EXPECT_EQ(CloudNames("Vorlix_SavedGame.sync-conflict-").size(), 4u);
    Open(*here, true, Higher);
    EXPECT_TRUE(CloudNames("Vorlix_SavedGame.sync-conflict-").empty());
    EXPECT_EQ(CloudFile(), std::string("\x1E\x00\x00\x00", 4));
}

// The last version a commit can follow: refused, not written as a number no copy of the game
// would read back.
TEST_F(LocalGameServicesTest, ACommitPastTheLastVersionIsRefused) {
    WriteCloudFile(std::string("\x05\x00\x00\x00", 4));
    std::ofstream(root / "cloud" / "Vorlix_SavedGame.meta.json")
        << R"({"version": 9007199254740992, "writer": "there"})";
    ASSERT_TRUE(SignIn(*here));
    const Opened opened = Open(*here);
    EXPECT_EQ(opened.game.version, CloudSaveFolder::MAX_VERSION);
    EXPECT_EQ(Commit(*here, opened.game, {6, 0, 0, 0}), SavedGameRequestStatus::BadInputError);
    EXPECT_EQ(Meta()["version"], CloudSaveFolder::MAX_VERSION);
    EXPECT_EQ(CloudFile(), std::string("\x05\x00\x00\x00", 4));
}

// A named folder that is missing is never made, even where its parent exists (an unmounted
// share's mount point); a win before it was ever reached waits on this machine and is
// offered once the share is back.
TEST_F(LocalGameServicesTest, AMissingNamedFolderIsNeverMadeAndTheFirstCommitWaits) {
    const fs::path share = root / "share";
    LocalGameServices& away = engine.AddSystem(std::make_unique<LocalGameServices>(
        LocalGameServices::Settings{root / "away", share, false, 0.0}));
    away.Initialize({true, 4});
    away.setWaitForWrites(true);
    ASSERT_TRUE(SignIn(away));
    const Opened opened = Open(away);
    ASSERT_EQ(opened.status, SavedGameRequestStatus::Success);
    EXPECT_EQ(Commit(away, opened.game, {8, 0, 0, 0}), SavedGameRequestStatus::ConflictPending);
    EXPECT_FALSE(fs::exists(share));
    EXPECT_TRUE(fs::exists(root / "away" / "saves" / "Vorlix_SavedGame.json"));

    fs::create_directories(share);
    std::ofstream(share / SAVE, std::ios::binary) << std::string("\x06\x00\x00\x00", 4);
    ASSERT_EQ(Open(away, true, Higher).status, SavedGameRequestStatus::Success);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(ReadFile(share / SAVE), std::string("\x08\x00\x00\x00", 4));

    // The default folder is the game's own to make.
    fs::create_directories(root / "fresh");
    LocalGameServices& fresh = engine.AddSystem(std::make_unique<LocalGameServices>(
        LocalGameServices::Settings{root / "fresh", root / "fresh" / "cloud", false, 0.0}));
    fresh.Initialize({true, 4});
    ASSERT_TRUE(SignIn(fresh));
    EXPECT_EQ(Open(fresh).status, SavedGameRequestStatus::Success);
    EXPECT_TRUE(fs::is_directory(root / "fresh" / "cloud"));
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

// One copy of the game on its own thread and data folder: it wins level after level, opening
// again (and merging the higher level) whenever a commit does not reach the cloud.
class RacingWriter {
public:
    RacingWriter(const fs::path& cloud, const fs::path& data, const std::string& name)
        : mGames(cloud, data, [this](std::function<void()> call) { mCalls.push_back(std::move(call)); }) {
        mGames.setTurnedOn(true);
        mGames.setPayloadBytes(4);
        mGames.setWaitForWrites(true);
        mGames.SignedIn(name);
    }

    void Win(int wins) {
        for (int i = 0; i < wins; ++i) {
            if (!mHandle) {
                Open();
            }
            ++mLevel;
            std::optional<SavedGameRequestStatus> written;
            mGames.CommitUpdate(*mHandle, {}, Payload(mLevel),
                                [&written](SavedGameRequestStatus status, SavedGameMetadata) {
                                    written = status;
                                });
            PumpUntil([&written] { return written.has_value(); });
            if (written != SavedGameRequestStatus::Success) {
                mHandle.reset();
            }
        }
    }

    static int Level(const SavedGameData& data) {
        return data.size() == 4 ? data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24 : 0;
    }

private:
    static SavedGameData Payload(int level) {
        return {static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level >> 8), 0, 0};
    }
    void Open() {
        std::optional<SavedGameMetadata> opened;
        for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
            opened = TryOpen();
        }
        ASSERT_TRUE(opened.has_value());
        mHandle = opened;
        std::optional<SavedGameData> read;
        mGames.ReadBinaryData(*mHandle, [&read](SavedGameRequestStatus, SavedGameData data) {
            read = std::move(data);
        });
        PumpUntil([&read] { return read.has_value(); });
        mLevel = std::max(mLevel, Level(*read));
    }
    // None when the open did not succeed (the other writer kept it busy).
    std::optional<SavedGameMetadata> TryOpen() {
        std::optional<SavedGameRequestStatus> status;
        SavedGameMetadata opened;
        mGames.OpenWithManualConflictResolution(
            SAVE, DataSource::ReadCacheOrNetwork, true,
            [](SavedGameConflictResolver resolver, SavedGameMetadata original,
               SavedGameData originalData, SavedGameMetadata unmerged, SavedGameData unmergedData) {
                resolver.ChooseMetadata(Level(unmergedData) >= Level(originalData) ? unmerged
                                                                                   : original);
            },
            [&status, &opened](SavedGameRequestStatus answer, SavedGameMetadata game) {
                status = answer;
                opened = game;
            });
        PumpUntil([&status] { return status.has_value(); });
        if (status != SavedGameRequestStatus::Success) {
            return std::nullopt;
        }
        return opened;
    }
    template <typename Done>
    void PumpUntil(Done done) {
        for (int frame = 0; frame < 1000 && !done(); ++frame) {
            mGames.OnFrameBegin();
            std::deque<std::function<void()>> calls = std::move(mCalls);
            mCalls.clear();
            for (auto& call : calls) {
                call();
            }
        }
        ASSERT_TRUE(done());
    }

    std::deque<std::function<void()>> mCalls;
    CloudSavedGames mGames;
    std::optional<SavedGameMetadata> mHandle;
    int mLevel = 1;
};

// Two copies of the game on one machine share the cloud folder and win at the same time;
// whatever the interleaving, the level in the cloud file never goes back, and the last one
// standing is the higher of the two.
TEST(CloudTwoWritersTest, TwoWritersOnOneFolderNeverStepTheLevelBack) {
    LogCapture log;
    testing::TempFolder folder{"two-writers"};
    fs::create_directories(folder / "cloud");
    std::atomic<bool> done{false};
    std::atomic<int> stepsBack{0};
    std::atomic<int> highest{0};
    std::thread watcher([&] {
        while (!done) {
            const std::string bytes = ReadFile(folder / "cloud" / SAVE);
            const int level =
                RacingWriter::Level(SavedGameData(bytes.begin(), bytes.end()));
            if (level != 0) {
                if (level < highest) {
                    ++stepsBack;
                }
                highest = std::max(highest.load(), level);
            }
        }
    });
    constexpr int WINS = 150;
    std::vector<std::thread> writers;
    for (const char* name : {"one", "two"}) {
        writers.emplace_back([&folder, name] {
            RacingWriter writer(folder / "cloud", folder / name, name);
            writer.Win(WINS);
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    done = true;
    watcher.join();
    EXPECT_EQ(stepsBack, 0);
    // The watcher may have last looked just before the last write: the file ends at or above
    // anything it saw.
    const std::string bytes = ReadFile(folder / "cloud" / SAVE);
    const int last = RacingWriter::Level(SavedGameData(bytes.begin(), bytes.end()));
    EXPECT_GE(last, highest.load());
    EXPECT_GE(last, WINS + 1);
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
