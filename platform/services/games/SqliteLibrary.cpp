/*
 * Fills one table of SQLite function pointers for the whole process and hands it out through Get.
 * The first caller runs Open under a once flag; later callers get the same pointer, or the same
 * null after a failed attempt, which is not repeated. Open has two forms picked at build time:
 * under Emscripten it takes the addresses of linked functions, elsewhere it looks each one up by
 * name in the shared library.
 */
#include "platform/services/games/SqliteLibrary.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Log.h"
#if !defined(__EMSCRIPTEN__)
#include "platform/base/SharedLibrary.h"
#endif

namespace vorlix {
namespace {

#if defined(__EMSCRIPTEN__)
std::unique_ptr<SqliteLibrary> Open(std::string&) {
    // The addresses are assigned by position, so their order must match the members' order in the
    // header. columnType and columnInt have the same signature: swapping those two would still
    // compile.
    auto sql = std::make_unique<SqliteLibrary>();
    *sql = {&sqlite3_open_v2,     &sqlite3_close_v2,   &sqlite3_busy_timeout, &sqlite3_exec,
            &sqlite3_free,        &sqlite3_errstr,     &sqlite3_prepare_v2,   &sqlite3_finalize,
            &sqlite3_step,        &sqlite3_bind_text,  &sqlite3_bind_int64,   &sqlite3_column_type,
            &sqlite3_column_int,  &sqlite3_column_int64, &sqlite3_column_text};
    return sql;
}
#else
std::unique_ptr<SqliteLibrary> Open(std::string& error) {
    SharedLibrary library = SharedLibrary::Open(SqliteLibrary::LIBRARY, error);
    if (!library.isOpen()) {
        return nullptr;
    }
    auto sql = std::make_unique<SqliteLibrary>();
    std::string missing;
    // The chain stops at the first failed lookup, so no later one can overwrite what that one left
    // in `missing`.
    const bool found = library.Find("sqlite3_open_v2", sql->openV2, missing) &&
                       library.Find("sqlite3_close_v2", sql->closeV2, missing) &&
                       library.Find("sqlite3_busy_timeout", sql->busyTimeout, missing) &&
                       library.Find("sqlite3_exec", sql->exec, missing) &&
                       library.Find("sqlite3_free", sql->free, missing) &&
                       library.Find("sqlite3_errstr", sql->errstr, missing) &&
                       library.Find("sqlite3_prepare_v2", sql->prepareV2, missing) &&
                       library.Find("sqlite3_finalize", sql->finalize, missing) &&
                       library.Find("sqlite3_step", sql->step, missing) &&
                       library.Find("sqlite3_bind_text", sql->bindText, missing) &&
                       library.Find("sqlite3_bind_int64", sql->bindInt64, missing) &&
                       library.Find("sqlite3_column_type", sql->columnType, missing) &&
                       library.Find("sqlite3_column_int", sql->columnInt, missing) &&
                       library.Find("sqlite3_column_int64", sql->columnInt64, missing) &&
                       library.Find("sqlite3_column_text", sql->columnText, missing);
    if (!found) {
        error = std::string(SqliteLibrary::LIBRARY) + " is not usable (is it SQLite 3?): " + missing;
        return nullptr;
    }
    // The writer thread's connection and SQLite's own state live as long as the process.
    library.KeepForProcess();
    return sql;
}
#endif

}  // namespace

const SqliteLibrary* SqliteLibrary::Get() {
    static std::once_flag opened;
    static std::unique_ptr<SqliteLibrary> library;
    // Threads that arrive during the first attempt wait here until it ends, so none reads
    // `library` while it is being set.
    std::call_once(opened, [] {
        std::string error;
        library = Open(error);
        if (!library) {
            Log::Error("Leaderboard store: no SQLite: " + error);
        }
    });
    return library.get();
}

}  // namespace vorlix
