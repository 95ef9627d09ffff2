/*
 * Runs SQL through libpq and lends out connections from a bounded pool. Acquire gives a Lease,
 * statements run on its connection, and the Lease's destructor hands it to Release, which keeps it
 * only if it still works and is outside a transaction. Each statement's result passes through
 * Check, which turns a failure into DbError and marks a lost connection as broken. One mutex
 * guards the idle list and the count of open connections.
 */
#include "server/Db.h"

#include <charconv>

#include "server/Crypto.h"

namespace vorlix::server {

// Text that is not a number, and NULL, which libpq returns as empty text, give 0. Double throws on
// the same input, so callers that must tell NULL apart need IsNull.
std::int64_t DbResult::Int(int row, int column) const {
    const std::string_view text = Text(row, column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double DbResult::Double(int row, int column) const {
    return std::stod(std::string(Text(row, column)));
}

std::string DbResult::Bytes(int row, int column) const {
    std::string_view text = Text(row, column);
    std::string out;
    // Expects PostgreSQL's hex form, as in \x4142 for "AB". Anything without the prefix, NULL
    // included, gives an empty string.
    if (text.size() < 2 || text.substr(0, 2) != "\\x") {
        return out;
    }
    text.remove_prefix(2);
    out.reserve(text.size() / 2);
    const auto nibble = [](char c) {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(nibble(text[i]) << 4 | nibble(text[i + 1]));
    }
    return out;
}

// Parameters reach libpq as C strings, which end at the first zero byte, so binary data has to
// travel as hex.
std::string DbBytes(std::string_view bytes) {
    return "\\x" + Crypto::Hex(bytes);
}

DbConnection::DbConnection(const std::string& conninfo) {
    mConn = PQconnectdb(conninfo.c_str());
    if (PQstatus(mConn) != CONNECTION_OK) {
        // The message names the host and the reason, never a password (we pass none).
        std::string message = PQerrorMessage(mConn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        // The destructor does not run when a constructor throws, so the handle is freed here,
        // after its message was copied.
        PQfinish(mConn);
        mConn = nullptr;
        throw DbError("cannot connect to the database: " + message, "08006", true);
    }
    // Notices ("already exists, skipping") are chatter, not failures; libpq would print them
    // to standard error in a format of its own.
    PQsetNoticeProcessor(mConn, [](void*, const char*) {}, nullptr);
}

DbConnection::~DbConnection() {
    if (mConn) {
        PQfinish(mConn);
    }
}

DbResult DbConnection::Check(PGresult* raw) {
    // Takes ownership at once, so raw is freed on the throwing path too. raw may be null, in which
    // case libpq reports a fatal status and the message comes from the connection.
    DbResult result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : "";
    // Class 08 is a connection failure, and 57P01 to 57P03 mean the server is shutting down or not
    // yet accepting connections.
    const bool unavailable = PQstatus(mConn) != CONNECTION_OK || sqlState.rfind("08", 0) == 0 ||
                             sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03";
    if (unavailable) {
        mBroken = true;
    }
    std::string message = raw ? PQresultErrorMessage(raw) : PQerrorMessage(mConn);
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    throw DbError(message, sqlState, unavailable);
}

DbResult DbConnection::ExecOnce(const char* sql, const std::vector<DbParam>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const DbParam& param : params) {
        // A null pointer is how libpq is told that a parameter is NULL.
        values.push_back(param ? param->c_str() : nullptr);
    }
    return Check(PQexecParams(mConn, sql, static_cast<int>(params.size()), nullptr, values.data(),
                              nullptr, nullptr, 0));
}

DbResult DbConnection::Exec(const char* sql, const std::vector<DbParam>& params) {
    auto found = mPrepared.find(sql);
    if (found == mPrepared.end()) {
        // Names run v0, v1 and so on. The entry is added only after the prepare succeeded, so a
        // statement that fails to prepare is tried afresh next time under the same name.
        std::string name = "v" + std::to_string(mPrepared.size());
        Check(PQprepare(mConn, name.c_str(), sql, 0, nullptr));
        found = mPrepared.emplace(sql, std::move(name)).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const DbParam& param : params) {
        values.push_back(param ? param->c_str() : nullptr);
    }
    return Check(PQexecPrepared(mConn, found->second.c_str(), static_cast<int>(params.size()),
                                values.data(), nullptr, nullptr, 0));
}

void DbConnection::ExecScript(const std::string& sql) {
    Check(PQexec(mConn, sql.c_str()));
}

DbPool::DbPool(std::string conninfo, int size) : mConninfo(std::move(conninfo)), mSize(size) {}

DbPool::Lease::~Lease() {
    // A moved-from lease holds no connection and gives nothing back.
    if (mConn) {
        mPool->Release(std::move(mConn));
    }
}

// Prefers an idle connection, then opens a new one while fewer than mSize exist, and otherwise
// waits.
DbPool::Lease DbPool::Acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mMutex);
    if (mIdle.empty() && mOpen >= mSize) {
        ++mWaits;
        if (!mFree.wait_for(lock, wait, [&] { return !mIdle.empty() || mOpen < mSize; })) {
            ++mTimeouts;
            throw DbError("no database connection became free", "", true);
        }
    }
    if (!mIdle.empty()) {
        std::unique_ptr<DbConnection> conn = std::move(mIdle.back());
        mIdle.pop_back();
        ++mInUse;
        return Lease(*this, std::move(conn));
    }
    // The slot is claimed before the lock is dropped, so other threads cannot exceed mSize while
    // this one connects, and a slow connect does not hold them up.
    ++mOpen;
    lock.unlock();
    try {
        auto conn = std::make_unique<DbConnection>(mConninfo);
        ++mConnects;
        ++mInUse;
        return Lease(*this, std::move(conn));
    } catch (...) {
        lock.lock();
        // Gives the slot back and wakes a waiter, who may now try to connect in turn.
        --mOpen;
        mFree.notify_one();
        throw;
    }
}

void DbPool::Release(std::unique_ptr<DbConnection> conn) {
    if (!conn) {
        return;
    }
    --mInUse;
    std::lock_guard lock(mMutex);
    if (conn->idle()) {
        mIdle.push_back(std::move(conn));
    } else {
        // A broken connection, or one left inside a transaction, is not reused. Its slot is freed
        // and the connection closes when conn goes out of scope, after the lock is released.
        --mOpen;
    }
    mFree.notify_one();
}

}  // namespace vorlix::server
