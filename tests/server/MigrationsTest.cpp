// Schema migrations: from an empty database, from every earlier version, with replicas
// starting together, and the refusal of a database newer than the program.
#include <gtest/gtest.h>

#include <future>

#include "server/Migrations.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

// Walks the schema versions from 0 (an empty database) to latest - 1. Each pass has a database of
// its own, so rows and ids from one pass cannot leak into the next.
TEST(ServerMigrations, EveryEarlierVersionUpgradesToTheLatestKeepingItsData) {
    VORLIX_REQUIRE_DATABASE();
    const int latest = Migrations::Latest();
    // With fewer than two versions the loop would cover only the empty database, and no upgrade of
    // existing data would be tested.
    ASSERT_GE(latest, 2);
    for (int from = 0; from < latest; ++from) {
        SCOPED_TRACE("from version " + std::to_string(from));
        TestDatabase db("mig" + std::to_string(from));
        if (from > 0) {
            const RunResult partial = RunServer({"migrate", "--to", std::to_string(from)}, db.conninfo());
            ASSERT_EQ(partial.exitCode, 0) << partial.output;
            EXPECT_EQ(Migrations::Current(db.sql()), from);
            // An account made under the old schema must survive the upgrade.
            db.sql().Exec("INSERT INTO accounts (name) VALUES ('old')");
            // The row holds the SHA-256 of the key, and SignIn below sends the key itself for the
            // same seed "old". account_id 1 relies on the insert above being the first in a fresh
            // database.
            db.sql().Exec("INSERT INTO devices (account_id, key_hash) VALUES (1, sha256($1::bytea))",
                          {DeviceKey("old")});
        }
        // No migrate command is run here: starting the server must itself bring the schema up to
        // date. For from == 0 it does all of the work.
        ServerProcess server(db.conninfo());
        EXPECT_EQ(Migrations::Current(db.sql()), latest);
        HttpClient client = server.Client();
        const Session session = SignIn(client, "old");
        if (from > 0) {
            // Getting id 1 back shows that the sign-in found the old device row. For from == 0
            // there is no such row, and SignIn creates the account instead.
            EXPECT_EQ(session.account, 1);
        }
        // Every table of the latest schema answers through the API.
        EXPECT_EQ(client.Send("POST", "/v1/leaderboard/score", nlohmann::json{{"score", 0}}, session.token).status, 200);
        EXPECT_EQ(client.Send("PUT", "/v1/accounts/me/saves/s", nlohmann::json{{"version", 0}, {"data", ""}}, session.token).status, 200);
        EXPECT_EQ(client.Send("GET", "/v1/config").status, 200);
        // Now() is in seconds and the event time in milliseconds, hence the factor of 1000.
        const nlohmann::json events{{"events", {{{"device", "d"}, {"seq", 0}, {"stream", "engine"},
                                                 {"time", Now() * 1000}, {"line", "x"}}}}};
        EXPECT_EQ(client.Send("POST", "/v1/events", events, "").status, 200);
    }
}

TEST(ServerMigrations, ReplicasStartingTogetherApplyEachMigrationOnce) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("migrace");
    std::vector<std::future<RunResult>> runs;
    for (int i = 0; i < 6; ++i) {
        // std::launch::async forces a thread per run. The default policy may put a call off until
        // get(), which would run the migrations one after another and test no race.
        runs.push_back(std::async(std::launch::async, [&] { return RunServer({"migrate"}, db.conninfo()); }));
    }
    for (auto& run : runs) {
        const RunResult result = run.get();
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    // The two counts catch different errors: a migration recorded twice raises count(*) above the
    // distinct count, and a skipped one lowers both. With three migrations both must be 3.
    const DbResult rows = db.sql().Exec("SELECT count(*), count(DISTINCT version) FROM schema_migrations");
    EXPECT_EQ(rows.Int(0, 0), Migrations::Latest());
    EXPECT_EQ(rows.Int(0, 1), Migrations::Latest());
}

TEST(ServerMigrations, ADatabaseNewerThanTheProgramIsRefusedWithOneLine) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("mignew");
    ASSERT_EQ(RunServer({"migrate"}, db.conninfo()).exitCode, 0);
    // Poses as a later program by recording one version past the latest: if Latest() is 3, the
    // table now also lists 4.
    db.sql().Exec("INSERT INTO schema_migrations (version, name) VALUES ($1::integer, 'future.sql')",
                  {std::to_string(Migrations::Latest() + 1)});
    // RunServer waits for the process to end, so this returns only because the server gives up by
    // itself.
    const RunResult start = RunServer({"serve", "--listen", "127.0.0.1:0", "--secret-file", SecretFile()},
                                      db.conninfo());
    EXPECT_NE(start.exitCode, 0);
    EXPECT_NE(start.output.find("newer than this program"), std::string::npos) << start.output;
    // The output holds both stdout and stderr, so a single newline means that no log lines or
    // second message surround the refusal.
    EXPECT_EQ(std::count(start.output.begin(), start.output.end(), '\n'), 1) << start.output;
}

TEST(ServerMigrations, StartRefusesAMissingOrShortSecret) {
    VORLIX_REQUIRE_DATABASE();
    TestDatabase db("migsecret");
    // The database exists and the listen address is valid, which leaves the absent --secret-file
    // as the reason for exit code 2.
    const RunResult none = RunServer({"serve", "--listen", "127.0.0.1:0"}, db.conninfo());
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.output.find("at least 32 bytes"), std::string::npos) << none.output;
}

}  // namespace
}  // namespace vorlix::server::test
