#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"
#include "tests/app/PinnedLocale.h"
#include "platform/services/games/CloudSaveFolder.h"
#include "platform/services/games/LeaderboardStore.h"
#include "platform/services/config/ServiceConfig.h"
#include "services/AndroidCloudSaveAdapter.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// The game killed with SIGKILL at random moments while it wins levels signed in, started again
// each time: every store in the data folder must open cleanly after each kill, the highest level
// reached must never go back past what was written before, and no temporary file may outlive
// the next start. VORLIX_CRASH_KILLS sets the number of kills (a few dozen here; hundreds in
// a long run against the release game).
//
// Each store the game keeps is one entry of Stores(): it opens the store as the next start
// would and says what it found.
struct StoreCheck {
    std::string name;
    // The progress the store holds (levels reached), or a problem; opening is "the next start".
    std::function<std::string(const fs::path& dataDir, std::int32_t& level)> open;
    // Where its temporary files go (in the data folder), and their prefix.
    fs::path tempFolder;
    std::string tempPrefix;
};

// The first error logged while `open` ran, if any.
std::string FirstError(const LogCapture& log) {
    for (const auto& entry : log.entries()) {
        if (entry.level == LogLevel::Error) {
            return entry.message;
        }
    }
    return {};
}

constexpr const char* SAVE = "Vorlix_SavedGame";

std::vector<StoreCheck> Stores() {
    return {
        {"prefs.json",
         [](const fs::path& dataDir, std::int32_t& level) -> std::string {
             LogCapture log;
             {
                 PrefsStore store(dataDir);
                 level = store.GetInt("savedLevel", 1);
             }
             return FirstError(log);
         },
         {}, std::string(PrefsStore::FILE_NAME) + ".tmp."},
        // The leaderboard's store: a sound database whose best score (the levels completed)
        // never goes back. Opened for writing, as a start does, so that SQLite recovers it.
        {"services.db",
         [](const fs::path& dataDir, std::int32_t& level) -> std::string {
             level = 0;
             const fs::path file = dataDir / LeaderboardStore::FILE_NAME;
             if (!fs::exists(file)) {
                 return {};
             }
             sqlite3* db = nullptr;
             if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                 const std::string problem = sqlite3_errmsg(db);
                 sqlite3_close(db);
                 return "cannot be opened: " + problem;
             }
             std::string problem;
             const auto query = [&](const char* sql) {
                 sqlite3_stmt* stmt = nullptr;
                 std::string value;
                 if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                     problem = std::string(sql) + ": " + sqlite3_errmsg(db);
                 } else if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
                     value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                 }
                 sqlite3_finalize(stmt);
                 return value;
             };
             const std::string integrity = query("PRAGMA integrity_check");
             if (problem.empty() && integrity != "ok") {
                 problem = "integrity check: " + integrity;
             }
             const bool made = query("SELECT count(*) FROM sqlite_master WHERE name = 'reports'") == "1";
             if (problem.empty() && made) {
                 level = std::atoi(query("SELECT max(score) FROM reports").c_str());
             }
             sqlite3_close(db);
             return problem;
         },
         {}, std::string(LeaderboardStore::FILE_NAME) + "-journal"},
        // The saved game in the (default) cloud folder: absent or the 4-byte level, read as
        // the open after the next sign-in reads it.
        {"cloud file",
         [](const fs::path& dataDir, std::int32_t& level) -> std::string {
             LogCapture log;
             const CloudSaveFolder folder(dataDir / ServiceConfig::CLOUD_FOLDER, dataDir, "check");
             std::string error;
             const auto cloud = folder.ReadCloud(SAVE, error);
             if (!cloud) {
                 return error;
             }
             if (!cloud->data.empty() && cloud->data.size() != AndroidCloudSaveAdapter::PAYLOAD_BYTES) {
                 return std::to_string(cloud->data.size()) + " bytes";
             }
             level = AndroidCloudSaveAdapter::Decode(cloud->data).value_or(0);
             if (!cloud->data.empty() && level < 1) {
                 return "no level in the payload";
             }
             return FirstError(log);
         },
         ServiceConfig::CLOUD_FOLDER, std::string(SAVE) + AtomicFile::TEMP_SUFFIX},
    };
}

// A data folder whose game is signed in at once, so that every win also reaches the
// leaderboard's store and the cloud file.
void PrepareDataFolder(const fs::path& dataDir) {
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    std::ofstream(dataDir / ServiceConfig::FILE_NAME) << R"({"signInDelaySeconds": 0})" << '\n';
}

// The winning swipes of the handcrafted levels 1 to 8, each level's moves in turn.
const std::vector<std::string> SOLUTIONS = {
    "up",
    "up,right,up",
    "right,up,up,left,left,down,down",
    "up,up,up,up,left,left,down,down,right,down,left,down",
    "right,up,right,left,left,down",
    "up,left,up,right,right,right,down,left,down",
    "right,up,left,down",
    "right,right,up,left,up,left,left,left,down,left,left,up,up,up,left,down,down",
};

// The swipes that win the levels from `level` on, as --moves takes them (a harmless swipe once
// past the last one known here).
std::string MovesFrom(std::int32_t level) {
    std::string moves;
    for (std::size_t i = static_cast<std::size_t>(std::max(level, 1)) - 1; i < SOLUTIONS.size();
         ++i) {
        moves += (moves.empty() ? "" : ",") + SOLUTIONS[i];
    }
    return moves.empty() ? "up" : moves;
}

// The game replaying the winning swipes from the stored level on, as a player winning levels
// would (the demo never writes a data folder).
pid_t StartGame(const fs::path& dataDir, const fs::path& cacheDir) {
    std::int32_t level = 1;
    {
        const PrefsStore prefs(dataDir);
        level = prefs.GetInt("currentLevel", 1);
    }
    const std::string moves = MovesFrom(level);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child only sets up its streams and becomes the game.
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execl(VORLIX_BINARY, VORLIX_BINARY, "--headless", "--moves", moves.c_str(), "--data-dir",
                dataDir.c_str(), "--cache-dir", cacheDir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int KillCount() {
    const char* text = std::getenv("VORLIX_CRASH_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 0;
    return kills > 0 ? kills : 24;
}

TEST(CrashSafetyTest, KilledAtAnyMomentTheGameKeepsItsStoresAndItsProgress) {
    const fs::path root = fs::temp_directory_path() / ("vorlix-crash-" + std::to_string(::getpid()));
    const fs::path dataDir = root / "data";
    const fs::path cacheDir = root / "cache";
    PrepareDataFolder(dataDir);

    // Kills spread over a whole run, whatever the build's speed: the first run is timed.
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = StartGame(dataDir, cacheDir);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game failed on its own";
    // The timed run won levels; the kills start over from level 1.
    PrepareDataFolder(dataDir);
    const auto runMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();

    const std::vector<StoreCheck> stores = Stores();
    std::vector<std::int32_t> fresh(stores.size(), 0);
    for (std::size_t i = 0; i < stores.size(); ++i) {
        ASSERT_EQ(stores[i].open(dataDir, fresh[i]), "") << stores[i].name;
    }
    std::vector<std::int32_t> reached = fresh;
    int rounds = 1;
    std::mt19937 random(20261224u);
    std::uniform_int_distribution<long> moment(0, std::max<long>(1, runMs));
    const int kills = KillCount();
    std::vector<int> wins(stores.size(), 0);
    for (int kill = 0; kill < kills; ++kill) {
        // Past the last level known here nothing more is won: a long run starts over, so
        // that its kills keep landing among wins.
        if (PrefsStore(dataDir).GetInt("currentLevel", 1) > static_cast<int>(SOLUTIONS.size())) {
            PrepareDataFolder(dataDir);
            reached = fresh;
            ++rounds;
        }
        pid = StartGame(dataDir, cacheDir);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        for (std::size_t i = 0; i < stores.size(); ++i) {
            std::int32_t level = 0;
            const std::string problem = stores[i].open(dataDir, level);
            ASSERT_TRUE(problem.empty()) << stores[i].name << " after kill " << kill << ": "
                                         << problem;
            ASSERT_GE(level, reached[i]) << stores[i].name << " went back after kill " << kill;
            wins[i] += level > reached[i] ? 1 : 0;
            reached[i] = level;
            std::error_code notYet;  // the cloud folder comes with the first sign-in
            for (const auto& entry : fs::directory_iterator(dataDir / stores[i].tempFolder, notYet)) {
                const std::string name = entry.path().filename().string();
                ASSERT_NE(name.rfind(stores[i].tempPrefix, 0), 0u)
                    << name << " outlived the next start (kill " << kill << ")";
                ASSERT_TRUE(name.find(".corrupt-") == std::string::npos &&
                            name.find(".damaged-") == std::string::npos)
                    << name << ": a store was moved aside (kill " << kill << ")";
            }
        }
    }
    // The kills must not all land before the first win, or nothing was proved.
    for (std::size_t i = 0; i < stores.size(); ++i) {
        std::cout << "crash safety: " << stores[i].name << " reached " << reached[i] << ", moved on "
                  << wins[i] << " times in " << kills << " kills, " << rounds << " rounds\n";
        EXPECT_GT(wins[i], 0) << stores[i].name
                              << ": no kill came after a win reached it; the moments are too early";
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vorlix
