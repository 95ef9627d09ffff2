#pragma once

#include <sqlite3.h>

namespace vorlix {

// SQLite, with the functions of it the leaderboard store calls. On the desktop it is opened
// from the installed library by the first store (the first sign-in): a start that never signs
// in never loads it. A page links it.
struct SqliteLibrary {
    static constexpr const char* LIBRARY = "libsqlite3.so.0";

    // Opened once for the process and kept; null when it is missing or not SQLite 3, said in
    // the log once.
    static const SqliteLibrary* Get();

    decltype(&sqlite3_open_v2) openV2 = nullptr;
    decltype(&sqlite3_close_v2) closeV2 = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_free) free = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;
    decltype(&sqlite3_prepare_v2) prepareV2 = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int) columnInt = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
};

}  // namespace vorlix
