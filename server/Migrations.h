#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorlix::server {

class DbConnection;

struct Migration {
    int version;
    const char* name;
    const char* sql;
};

// The schema's numbered migrations (server/migrations/NNN_name.sql, compiled in).
class Migrations {
public:
    Migrations() = delete;

    static const std::vector<Migration>& All();
    static int Latest();

    // Brings the database to `target` (default: the latest) inside one transaction under an
    // advisory lock, so replicas starting together apply each migration once. Returns the
    // version found before. Throws std::runtime_error with one clear line when the database
    // is newer than this program.
    static int Apply(DbConnection& conn, std::optional<int> target = std::nullopt);
    // The version recorded in the database; 0 for an empty one.
    static int Current(DbConnection& conn);
};

}  // namespace vorlix::server
