#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/WorkerThread.h"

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
//
// Reports are inserted on a writer thread over a connection of its own, so that a database
// another process holds locked never stalls a frame; a report that finds it busy is kept and
// tried again a second later. Everything else runs on the main thread.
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

    // Called on the main thread, from Collect, once the report is stored (true) or given up
    // (false, logged).
    using Stored = std::function<void(bool stored)>;

    // Queues the report for the writer thread: one transaction.
    void Add(const Report& report, Stored stored);
    // Hands the finished reports to their callbacks and tries the busy ones again when due;
    // the owner calls it every frame.
    void Collect();
    // Blocks until every queued insert has run (tests, headless sessions).
    void WaitIdle() { mWorker.WaitIdle(); }
    // Reports queued or waiting for a busy database.
    std::size_t waiting() const { return mInFlight + mBusy.size(); }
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

    struct Job {
        Report report;
        Stored stored;
        bool retriedDamage = false;
    };
    void Post(Job job);
    // On the writer thread: the insert's SQLite result code.
    int Insert(const Report& report);
    void CloseWriter();

    std::filesystem::path mFile;
    sqlite3* mDb = nullptr;
    bool mRecreated = false;
    // The writer thread's own connection, opened by its first insert.
    sqlite3* mWriterDb = nullptr;
    std::mutex mMutex;
    std::vector<std::pair<Job, int>> mFinished;  // guarded by mMutex
    std::size_t mInFlight = 0;
    std::deque<Job> mBusy;
    std::chrono::steady_clock::time_point mLastTry;
    WorkerThread mWorker;  // last: joined before the rest goes
};

}  // namespace vorlix
