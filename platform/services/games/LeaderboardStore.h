#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vorlix {

// The local game services' store: `services.db`, an SQLite database in the data folder with
// every leaderboard report ever made (a history: a lower score is kept but never lowers the
// best) and a few settings of this install. WAL journal, one transaction per report, the
// schema's version in `user_version` so that a later version can migrate it.
//
// A file that is not a sound database is moved aside as `services.db.damaged-YYYYMMDD-HHMMSS`
// (with its journal files), logged, and a fresh store is made; a store written by a newer
// version of the game is left untouched and not used.
class LeaderboardStore {
public:
    static constexpr const char* FILE_NAME = "services.db";
    static constexpr int SCHEMA_VERSION = 1;

    struct Report {
        std::string leaderboardId;
        std::string player;
        std::int64_t score = 0;
        // Seconds since 1970, UTC.
        std::int64_t time = 0;
    };

    // Opens (or creates) `dataDir`/services.db.
    explicit LeaderboardStore(std::filesystem::path dataDir);
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    bool isOpen() const { return mDb != nullptr; }
    const std::filesystem::path& filePath() const { return mFile; }

    // One transaction; false (logged) when it could not be stored.
    bool Add(const Report& report);
    std::optional<std::int64_t> Best(const std::string& leaderboardId,
                                     const std::string& player) const;
    // Oldest first.
    std::vector<Report> History(const std::string& leaderboardId, const std::string& player) const;

    // A setting of this install; empty when unset.
    std::string Setting(const std::string& key) const;
    bool SetSetting(const std::string& key, const std::string& value);

private:
    bool Open();
    void Close();
    // Moves the damaged file (and its journal) aside and opens a fresh one.
    bool Recreate(const std::string& reason);
    bool Migrate();
    bool Execute(const char* sql);
    // A failure of `what`: recreates the store when SQLite says the file is damaged.
    void Failed(const std::string& what, int code);

    std::filesystem::path mFile;
    sqlite3* mDb = nullptr;
    bool mRecreated = false;
};

}  // namespace vorlix
