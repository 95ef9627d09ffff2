#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/Db.h"
#include "server/Tokens.h"
#include "tests/server/HttpClient.h"

namespace vorlix::server::test {

// The throw-away cluster of scripts/test-server: VORLIX_TEST_PG names its socket folder.
// Each test program makes a database of its own, so programs run side by side.
class TestDatabase {
public:
    static bool Available();

    explicit TestDatabase(const std::string& name);
    ~TestDatabase();

    const std::string& conninfo() const { return mConninfo; }
    // A connection of the test's own, for seeding and for looking behind the API.
    DbConnection& sql();

private:
    std::string mName;
    std::string mAdmin;
    std::string mConninfo;
    std::unique_ptr<DbConnection> mConn;
};

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// The whole of a file (a log); empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Runs vorlix-server to its end (migrate, config, a start that must fail).
RunResult RunServer(const std::vector<std::string>& args, const std::string& conninfo);

// A per-process random secret; the tests sign tokens with it as the server would.
const std::string& TestSecret();
std::string SecretFile();

// One replica on a free port, stopped (SIGTERM) when destroyed.
class ServerProcess {
public:
    ServerProcess(const std::string& conninfo, std::vector<std::string> extraArgs = {});
    ~ServerProcess();

    std::uint16_t port() const { return mPort; }
    pid_t pid() const { return mPid; }
    HttpClient Client() const { return HttpClient("127.0.0.1", mPort); }
    // Sends SIGTERM and waits; the exit status and how long the stop took.
    int Stop(std::chrono::milliseconds& took);
    const std::string& logPath() const { return mLog; }

private:
    pid_t mPid = -1;
    std::uint16_t mPort = 0;
    std::string mLog;
};

struct Session {
    std::int64_t account = 0;
    std::string token;
    std::string refreshToken;
};

// Signs in with a device key (made from `seed`), creating the account on first use.
Session SignIn(HttpClient& client, const std::string& seed, const std::string& name = "Tester",
               const std::string& linkCode = "");
// A 43-character device key, distinct per seed.
std::string DeviceKey(const std::string& seed);

// Tokens signed with the test secret, with any claims.
std::string MintToken(std::int64_t account, std::int64_t issuedAt, std::int64_t expiresAt,
                      TokenKind kind = TokenKind::Access);
std::int64_t Now();

}  // namespace vorlix::server::test

#define VORLIX_REQUIRE_DATABASE()                                                  \
    do {                                                                           \
        if (!::vorlix::server::test::TestDatabase::Available()) {                  \
            GTEST_SKIP() << "VORLIX_TEST_PG is not set (run scripts/test-server)"; \
        }                                                                          \
    } while (false)
