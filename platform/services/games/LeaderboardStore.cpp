/*
 * Keeps reported scores and text settings in one SQLite file, through two connections: mDb on the
 * calling thread for checks, reads and settings, and mWriterDb for inserts on the worker. Add
 * queues a job, the worker inserts it and leaves the result code in mFinished under mMutex, and
 * Collect, which has to be called again and again, answers the callbacks, requeues busy jobs and
 * replaces a damaged file. mInFlight and mBusy have no lock, so Add and Collect belong on the same
 * thread. When the file cannot be opened mDb stays null, and reads come back empty.
 */
#include "platform/services/games/LeaderboardStore.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "platform/base/Log.h"
#include "platform/services/games/SqliteLibrary.h"
#include "platform/storage/AtomicFile.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Reached only through a connection it opened: the store opens none without it.
const SqliteLibrary& Sql() {
    return *SqliteLibrary::Get();
}

constexpr const char* PREFIX = "Leaderboard store: ";
// A busy database (another copy of the game) is waited for this long, then given up: on
// the main thread, or by an insert on the writer thread, which keeps its report for later.
constexpr int BUSY_TIMEOUT_MS = 200;
// Least time between two rounds of retries, so that frequent Collect calls do not keep hammering a
// locked file.
constexpr auto RETRY_AFTER = std::chrono::seconds(1);

bool Busy(int code) {
    // Extended codes carry the primary one in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xFF = 5, which is SQLITE_BUSY.
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The index matches the queries below: equality on leaderboard and player, then order by time.
// SQLite ends index entries with the row id, so History's order by time and id needs no sort.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS reports ("
    "  id INTEGER PRIMARY KEY,"
    "  leaderboard_id TEXT NOT NULL,"
    "  player TEXT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  time INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS reports_by_player ON reports (leaderboard_id, player, time);"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

bool Damaged(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement that finalises itself.
class Statement {
public:
    // The -1 makes SQLite read `sql` up to its terminating zero. On failure mStmt is null, which
    // finalize accepts.
    Statement(sqlite3* db, const char* sql) { mCode = Sql().prepareV2(db, sql, -1, &mStmt, nullptr); }
    ~Statement() { Sql().finalize(mStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return mCode == SQLITE_OK && mStmt != nullptr; }
    int code() const { return mCode; }
    sqlite3_stmt* get() const { return mStmt; }
    // Indexes start at 1. SQLITE_TRANSIENT makes SQLite take its own copy, so `text` need not live
    // until Step.
    void Bind(int index, const std::string& text) {
        Sql().bindText(mStmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int index, std::int64_t value) { Sql().bindInt64(mStmt, index, value); }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return mCode = Sql().step(mStmt); }

private:
    sqlite3_stmt* mStmt = nullptr;
    // The outcome of the latest prepare or Step, so code() after a failed Step tells why it
    // failed.
    int mCode = SQLITE_OK;
};

std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = Sql().columnText(stmt, column);
    // SQLite owns the text and drops it at the next step or finalize, hence the copy; NULL becomes
    // an empty string.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

// A directory that cannot be made is not reported here; the open that follows fails and logs it.
// Close is needed after a failed Open because SQLite usually hands out a connection even then.
LeaderboardStore::LeaderboardStore(fs::path dataDir) : mFile(std::move(dataDir) / FILE_NAME) {
    std::error_code error;
    fs::create_directories(mFile.parent_path(), error);
    if (!Open()) {
        Close();
    }
}

LeaderboardStore::~LeaderboardStore() {
    // What was reported reaches the disk; a database still busy keeps what waits for it.
    mWorker.WaitIdle();
    // Only after WaitIdle: the worker uses mWriterDb without a lock, so closing it earlier could
    // pull it from under an insert.
    CloseWriter();
    Close();
}

// Must run on the worker itself, as in Insert, or while the worker is idle.
void LeaderboardStore::CloseWriter() {
    if (mWriterDb != nullptr) {
        Sql().closeV2(mWriterDb);
        mWriterDb = nullptr;
    }
}

void LeaderboardStore::Close() {
    if (mDb != nullptr) {
        Sql().closeV2(mDb);
        mDb = nullptr;
    }
}

// Opens the file, checks it, sets its modes and brings the schema up to date. A false return may
// leave mDb open, so the constructor and Collect call Close after it. A damaged file leads through
// Recreate back into Open, at most once, since mRecreated stops a second round.
bool LeaderboardStore::Open() {
    if (SqliteLibrary::Get() == nullptr) {
        return false;  // said in the log
    }
    const int code = Sql().openV2(mFile.c_str(), &mDb,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                         SQLITE_OPEN_NOMUTEX,
                                     nullptr);
    if (code != SQLITE_OK) {
        Log::Error(std::string(PREFIX) + mFile.string() + " cannot be opened (" +
                   Sql().errstr(code) + ")");
        return false;
    }
    Sql().busyTimeout(mDb, BUSY_TIMEOUT_MS);
    // The first statements read the header: a file that is not a database fails here.
    int result = SQLITE_OK;
    std::string verdict;
    {
        // The inner scope finalises the statement before Recreate closes the connection and
        // renames the file. The verdict is copied out because its text dies with the statement.
        Statement check(mDb, "PRAGMA quick_check");
        result = check.ok() ? check.Step() : check.code();
        verdict = result == SQLITE_ROW ? Text(check.get(), 0) : std::string();
    }
    // Damage shows in two ways: as an error code, or as a row that holds a problem instead of the
    // single "ok".
    if (Damaged(result) || (result == SQLITE_ROW && verdict != "ok")) {
        return Recreate(result == SQLITE_ROW ? verdict : Sql().errstr(result));
    }
    // Other errors, such as a busy file, do not prove damage, so the file stays where it is.
    if (result != SQLITE_ROW) {
        Log::Error(std::string(PREFIX) + mFile.string() + " cannot be read (" +
                   Sql().errstr(result) + ")");
        return false;
    }
    // WAL: a report is one short append, readers never wait for it; NORMAL syncs at
    // checkpoints, so a report costs no flush on the frame that makes it.
    if (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL")) {
        return false;
    }
    return Migrate();
}

// Compares the version stored in the file with SCHEMA_VERSION: equal means nothing to do, newer is
// refused, older runs the schema. Tables and version number are committed in one transaction, so
// an interrupted run leaves the old version and the next start repeats the step. If a statement
// fails midway, the false return makes the caller close the connection, which rolls the
// transaction back.
bool LeaderboardStore::Migrate() {
    Statement version(mDb, "PRAGMA user_version");
    if (!version.ok() || version.Step() != SQLITE_ROW) {
        Failed("reading the schema version", version.code());
        return false;
    }
    const int found = Sql().columnInt(version.get(), 0);
    if (found > SCHEMA_VERSION) {
        Log::Error(std::string(PREFIX) + mFile.string() + " has schema version " +
                   std::to_string(found) + ", newer than this game's " +
                   std::to_string(SCHEMA_VERSION) + "; it is left as it is and not used");
        return false;
    }
    if (found == SCHEMA_VERSION) {
        return true;
    }
    // Version 0 is a new file. Later versions add their steps from `found` upward here.
    return Execute("BEGIN IMMEDIATE") && Execute(SCHEMA) &&
           Execute(("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str()) &&
           Execute("COMMIT");
}

// Moves a damaged file aside and opens a fresh one, once in the life of this object. The writer's
// connection must be closed by then, which Collect sees to; during construction there is none yet.
bool LeaderboardStore::Recreate(const std::string& verdict) {
    // SQLite's check names one problem a line, hundreds of them: the log keeps one line
    // per event, with the first few.
    constexpr std::size_t MAX_REASON = 200;
    std::string reason;
    for (const char c : verdict) {
        if (c == '\n' || c == '\r') {
            // A run of line breaks gives one separator and leading ones give none: "a", two breaks
            // and "b" become "a; b".
            if (!reason.empty() && reason.back() != ' ') {
                reason += "; ";
            }
        } else {
            reason += c;
        }
    }
    if (reason.size() > MAX_REASON) {
        reason = reason.substr(0, MAX_REASON) + "...";
    }
    // Closed before the rename, so that no connection goes on using the file under its new name.
    Close();
    if (mRecreated) {
        Log::Error(std::string(PREFIX) + "the fresh " + mFile.string() + " is damaged too (" +
                   reason + "); scores are not stored");
        return false;
    }
    // Set before the rename, so a failed move counts as the one attempt too.
    mRecreated = true;
    const fs::path aside = AtomicFile::AsideName(mFile, "damaged");
    std::error_code error;
    fs::rename(mFile, aside, error);
    if (error) {
        Log::Error(std::string(PREFIX) + mFile.string() + " is damaged (" + reason +
                   ") and cannot be moved aside (" + error.message() + "); scores are not stored");
        return false;
    }
    // The journal belongs to the damaged file; it would be replayed into the fresh one.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path journal = mFile.string() + suffix;
        std::error_code ignored;
        // The journal files may be gone already, as SQLite removes them when the last connection
        // closes normally. Giving them the same new base name keeps them paired with the damaged
        // file.
        if (fs::exists(journal, ignored)) {
            fs::rename(journal, aside.string() + suffix, ignored);
        }
    }
    Log::Error(std::string(PREFIX) + mFile.string() + " is damaged (" + reason + "); kept as " +
               aside.string() + ", starting a fresh store");
    return Open();
}

bool LeaderboardStore::Execute(const char* sql) {
    char* message = nullptr;
    const int code = Sql().exec(mDb, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        Log::Error(std::string(PREFIX) + "\"" + sql + "\" failed (" +
                   (message != nullptr ? message : Sql().errstr(code)) + ")");
        // SQLite allocated the message, so SQLite has to free it; null is accepted.
        Sql().free(message);
        return false;
    }
    return true;
}

void LeaderboardStore::Failed(const std::string& what, int code) {
    Log::Error(std::string(PREFIX) + what + " failed (" + Sql().errstr(code) + ")");
}

// With the store closed, `stored` gets false before Add returns; otherwise it is called from a
// later Collect.
void LeaderboardStore::Add(const Report& report, Stored stored) {
    if (mDb == nullptr) {
        Log::Error(std::string(PREFIX) + "the store is closed; the score is not stored");
        if (stored) stored(false);
        return;
    }
    Post({report, std::move(stored)});
}

void LeaderboardStore::Post(Job job) {
    // Counts jobs from here until Collect has taken their result, not just until the insert is
    // done.
    ++mInFlight;
    mWorker.Post([this, job = std::move(job)]() mutable {
        // The insert runs outside the lock, so a slow disk does not hold up Collect. The job goes
        // back with its code because its callback must run on Collect's thread.
        const int code = Insert(job.report);
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished.emplace_back(std::move(job), code);
    });
}

// Runs on the worker and returns an SQLite code, where SQLITE_DONE means stored. The writer's
// connection is opened by the first insert and again after CloseWriter. Without SQLITE_OPEN_CREATE
// a missing file is an error here, rather than a new database without tables.
int LeaderboardStore::Insert(const Report& report) {
    if (mWriterDb == nullptr) {
        const int code = Sql().openV2(mFile.c_str(), &mWriterDb,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code != SQLITE_OK) {
            CloseWriter();
            return code;
        }
        Sql().busyTimeout(mWriterDb, BUSY_TIMEOUT_MS);
    }
    // One statement is one transaction: the report is stored whole or not at all.
    Statement insert(mWriterDb,
                     "INSERT INTO reports (leaderboard_id, player, score, time) "
                     "VALUES (?, ?, ?, ?)");
    if (!insert.ok()) {
        return insert.code() == SQLITE_OK ? SQLITE_ERROR : insert.code();
    }
    insert.Bind(1, report.leaderboardId);
    insert.Bind(2, report.player);
    insert.Bind(3, report.score);
    insert.Bind(4, report.time);
    return insert.Step();
}

void LeaderboardStore::Collect() {
    std::vector<std::pair<Job, int>> finished;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Swapping keeps the lock short and lets callbacks run without it, so a callback may call
        // Add.
        finished.swap(mFinished);
    }
    for (auto& [job, code] : finished) {
        --mInFlight;
        if (code == SQLITE_DONE) {
            if (job.stored) job.stored(true);
        } else if (Busy(code)) {
            // Logged for the first waiting job only, not for each one that joins it.
            if (mBusy.empty()) {
                Log::Warning(std::string(PREFIX) + mFile.string() +
                             " is busy (another program holds it); the score waits and is tried "
                             "again");
            }
            mBusy.push_back(std::move(job));
        } else if (Damaged(code) && !job.retriedDamage && mDb != nullptr) {
            Failed("storing a score", code);
            // The writer's connection must not follow the damaged file aside.
            mWorker.WaitIdle();
            CloseWriter();
            if (Recreate(Sql().errstr(code))) {
                // A job gets one more try after damage; a second damage code sends it to the
                // failure branch below.
                job.retriedDamage = true;
                Post(std::move(job));
            } else {
                Close();
                if (job.stored) job.stored(false);
            }
        } else {
            Failed("storing a score", code);
            if (job.stored) job.stored(false);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // Retries wait until no job is in flight and a second has passed: after a round at 10.0 s the
    // next comes at 11.0 s at the earliest, however often Collect is called.
    if (!mBusy.empty() && mInFlight == 0 && now - mLastTry >= RETRY_AFTER) {
        mLastTry = now;
        // Moved out first, so the waiting list starts empty and a job that is busy again can
        // rejoin it from a later Collect.
        std::deque<Job> busy = std::move(mBusy);
        mBusy.clear();
        for (Job& job : busy) {
            Post(std::move(job));
        }
    }
}

std::optional<std::int64_t> LeaderboardStore::Best(const std::string& leaderboardId,
                                                   const std::string& player) const {
    if (mDb == nullptr) {
        return std::nullopt;
    }
    Statement best(mDb, "SELECT MAX(score) FROM reports WHERE leaderboard_id = ? AND player = ?");
    if (!best.ok()) {
        return std::nullopt;
    }
    best.Bind(1, leaderboardId);
    best.Bind(2, player);
    // MAX over no rows still yields one row, holding NULL, so the column type is what tells "no
    // score" from a score of 0.
    if (best.Step() != SQLITE_ROW || Sql().columnType(best.get(), 0) == SQLITE_NULL) {
        return std::nullopt;
    }
    return Sql().columnInt64(best.get(), 0);
}

std::vector<LeaderboardStore::Report> LeaderboardStore::History(const std::string& leaderboardId,
                                                               const std::string& player) const {
    std::vector<Report> reports;
    if (mDb == nullptr) {
        return reports;
    }
    // Oldest first, with reports of the same second in the order they were stored;
    // LeaderboardScreen::ChartBars relies on this order.
    Statement history(mDb,
                      "SELECT score, time FROM reports WHERE leaderboard_id = ? AND player = ? "
                      "ORDER BY time, id");
    if (!history.ok()) {
        return reports;
    }
    history.Bind(1, leaderboardId);
    history.Bind(2, player);
    while (history.Step() == SQLITE_ROW) {
        reports.push_back({leaderboardId, player, Sql().columnInt64(history.get(), 0),
                           Sql().columnInt64(history.get(), 1)});
    }
    return reports;
}

// An empty result can mean a missing key, a closed store, a failed read or a stored empty value;
// callers cannot tell these apart.
std::string LeaderboardStore::Setting(const std::string& key) const {
    if (mDb == nullptr) {
        return {};
    }
    Statement select(mDb, "SELECT value FROM settings WHERE key = ?");
    if (!select.ok()) {
        return {};
    }
    select.Bind(1, key);
    return select.Step() == SQLITE_ROW ? Text(select.get(), 0) : std::string();
}

// Replaces the value of an existing key, `key` being the primary key. It writes on the calling
// thread and can wait up to BUSY_TIMEOUT_MS for another writer, which includes the worker's own
// connection.
bool LeaderboardStore::SetSetting(const std::string& key, const std::string& value) {
    if (mDb == nullptr) {
        return false;
    }
    Statement upsert(mDb, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
    if (!upsert.ok()) {
        Failed("storing a setting", upsert.code());
        return false;
    }
    upsert.Bind(1, key);
    upsert.Bind(2, value);
    if (upsert.Step() != SQLITE_DONE) {
        Failed("storing a setting", upsert.code());
        return false;
    }
    return true;
}

}  // namespace vorlix
