#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libpq-fe.h>

namespace vorlix::server {

// A failed statement. `unavailable` when the database could not be reached or the connection
// broke (the request gets 503 and the connection is replaced).
class DbError : public std::runtime_error {
public:
    DbError(const std::string& message, std::string sqlState, bool unavailable)
        : std::runtime_error(message), mSqlState(std::move(sqlState)), mUnavailable(unavailable) {}
    const std::string& sqlState() const { return mSqlState; }
    bool unavailable() const { return mUnavailable; }

private:
    std::string mSqlState;
    bool mUnavailable;
};

// One statement's rows, as text.
class DbResult {
public:
    explicit DbResult(PGresult* result) : mResult(result, PQclear) {}

    int rows() const { return PQntuples(mResult.get()); }
    bool IsNull(int row, int column) const { return PQgetisnull(mResult.get(), row, column) != 0; }
    std::string_view Text(int row, int column) const {
        return {PQgetvalue(mResult.get(), row, column),
                static_cast<std::size_t>(PQgetlength(mResult.get(), row, column))};
    }
    std::int64_t Int(int row, int column) const;
    double Double(int row, int column) const;
    // A bytea column in its hex text form, decoded.
    std::string Bytes(int row, int column) const;

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> mResult;
};

using DbParam = std::optional<std::string>;

// One connection. Every statement with values goes through Exec, which sends them as
// parameters apart from the SQL text.
class DbConnection {
public:
    explicit DbConnection(const std::string& conninfo);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    DbResult Exec(const char* sql, const std::vector<DbParam>& params = {});
    // Exec without preparing: statements that change the transaction state or run once.
    DbResult ExecOnce(const char* sql, const std::vector<DbParam>& params = {});
    // For text without parameters that holds several statements (migrations).
    void ExecScript(const std::string& sql);
    bool ok() const { return mConn && PQstatus(mConn) == CONNECTION_OK && !mBroken; }
    // Usable and outside any transaction: fit to go back to the pool.
    bool idle() const { return ok() && PQtransactionStatus(mConn) == PQTRANS_IDLE; }

private:
    DbResult Check(PGresult* result);

    PGconn* mConn = nullptr;
    bool mBroken = false;
    // Statements prepared on this connection, by their text: each is planned once per
    // connection instead of on every call.
    std::unordered_map<std::string, std::string> mPrepared;
};

// Binary values as bytea hex literals, for parameters.
std::string DbBytes(std::string_view bytes);

// A fixed-size pool. Connections are made on first need and replaced when they break, so
// the pool recovers by itself once a restarted database answers again.
class DbPool {
public:
    DbPool(std::string conninfo, int size);

    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<DbConnection> conn)
            : mPool(&pool), mConn(std::move(conn)) {}
        Lease(Lease&& other) noexcept = default;
        ~Lease();
        DbConnection& operator*() { return *mConn; }
        DbConnection* operator->() { return mConn.get(); }

    private:
        DbPool* mPool;
        std::unique_ptr<DbConnection> mConn;
    };

    // Waits up to `wait` for a free connection; throws DbError (unavailable) when none comes
    // or a new connection cannot be made.
    Lease Acquire(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

    int size() const { return mSize; }
    int inUse() const { return mInUse; }
    std::uint64_t waits() const { return mWaits; }
    std::uint64_t timeouts() const { return mTimeouts; }
    std::uint64_t connects() const { return mConnects; }

private:
    void Release(std::unique_ptr<DbConnection> conn);

    std::string mConninfo;
    int mSize;
    std::mutex mMutex;
    std::condition_variable mFree;
    std::vector<std::unique_ptr<DbConnection>> mIdle;
    std::atomic<int> mInUse{0};
    int mOpen = 0;
    std::atomic<std::uint64_t> mWaits{0};
    std::atomic<std::uint64_t> mTimeouts{0};
    std::atomic<std::uint64_t> mConnects{0};
};

// Runs `work` inside BEGIN/COMMIT; rolls back on any exception and rethrows it. Retries a few
// times on serialization failures and deadlocks, which are safe to run again.
template <typename Work>
auto InTransaction(DbConnection& conn, Work&& work) {
    for (int attempt = 0;; ++attempt) {
        conn.ExecOnce("BEGIN");
        try {
            auto result = work(conn);
            conn.ExecOnce("COMMIT");
            return result;
        } catch (const DbError& error) {
            if (conn.ok()) {
                try {
                    conn.ExecOnce("ROLLBACK");
                } catch (const DbError&) {
                }
            }
            const bool retry = error.sqlState() == "40001" || error.sqlState() == "40P01";
            if (!retry || attempt >= 3) {
                throw;
            }
        } catch (...) {
            if (conn.ok()) {
                try {
                    conn.ExecOnce("ROLLBACK");
                } catch (const DbError&) {
                }
            }
            throw;
        }
    }
}

}  // namespace vorlix::server
