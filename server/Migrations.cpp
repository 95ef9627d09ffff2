/*
 * Brings a database schema forward by running the numbered scripts it has not had yet and
 * recording each in schema_migrations. Apply takes the lock first, then reads the version through
 * Current, and only then picks the scripts, so a second replica that waited sees what the first
 * one did.
 */
#include "server/Migrations.h"

#include <stdexcept>

#include "server/Db.h"
#include "server/Log.h"

namespace vorlix::server {

namespace {
// Any fixed number; every replica uses the same one.
constexpr const char* LOCK_KEY = "7406010201";
}  // namespace

// Relies on All being in ascending order, as the last entry is taken for the highest.
int Migrations::Latest() {
    return All().empty() ? 0 : All().back().version;
}

int Migrations::Current(DbConnection& conn) {
    // to_regclass gives NULL for a missing table instead of an error, which would abort the
    // transaction Apply calls this in.
    const DbResult exists = conn.Exec("SELECT to_regclass('schema_migrations') IS NOT NULL");
    if (exists.Text(0, 0) != "t") {
        return 0;
    }
    const DbResult version = conn.Exec("SELECT coalesce(max(version), 0) FROM schema_migrations");
    return static_cast<int>(version.Int(0, 0));
}

int Migrations::Apply(DbConnection& conn, std::optional<int> target) {
    const int latest = Latest();
    const int goal = target.value_or(latest);
    return InTransaction(conn, [&](DbConnection& c) {
        c.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {LOCK_KEY});
        c.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, "
               "name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())");
        const int found = Current(c);
        if (found > latest) {
            throw std::runtime_error("the database schema is at version " + std::to_string(found) +
                                     ", newer than this program's " + std::to_string(latest) +
                                     "; refusing to start (run a newer vorlix-server)");
        }
        for (const Migration& migration : All()) {
            // With version 3 found and a goal of 5, only 4 and 5 run; a goal below the version
            // found runs nothing.
            if (migration.version <= found || migration.version > goal) {
                continue;
            }
            c.ExecScript(migration.sql);
            c.Exec("INSERT INTO schema_migrations (version, name) VALUES ($1::integer, $2)",
                   {std::to_string(migration.version), std::string(migration.name)});
            Log::Info("migration applied", {{"version", migration.version}, {"name", migration.name}});
        }
        return found;
    });
}

}  // namespace vorlix::server
