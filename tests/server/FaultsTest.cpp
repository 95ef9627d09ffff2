// Faults under load, short: two replicas behind haproxy take saved-game writes from 20 clients
// while one replica is killed, or while PostgreSQL restarts. No write the server acknowledged
// may be lost. (bench/server/faults makes the long runs of the same.)
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "tests/server/FaultRun.h"
#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

namespace fs = std::filesystem;

// Seconds of writing in each run, the fault a third of the way in.
constexpr double RUN_SECONDS = 4.5;
constexpr double FAULT_AT = 1.5;
// PostgreSQL back and the replicas serving again within this of the restart.
constexpr double RECOVERY_SECONDS = 5.0;

std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
}

// haproxy in the foreground with the committed configuration, filled in for `replicas`;
// stopped when destroyed.
class Balancer {
public:
    Balancer(const std::vector<std::uint16_t>& replicas, const fs::path& dir) : mPort(FreePort()) {
        const char* source = std::getenv("VORLIX_SOURCE_DIR");
        std::string config = ReadAll(fs::path(source ? source : ".") / "deploy" / "haproxy.cfg");
        std::string backends;
        for (std::size_t i = 0; i < replicas.size(); ++i) {
            backends += "    server replica" + std::to_string(i + 1) + " 127.0.0.1:" +
                        std::to_string(replicas[i]) + " check inter 1s fall 2 rise 1\n";
        }
        Fill(config, "@PORT@", std::to_string(mPort));
        // The writers all come from one address.
        Fill(config, "@ADDRESS_LIMIT@", "100000000");
        Fill(config, "@BACKENDS@\n", backends);
        const fs::path file = dir / "haproxy.cfg";
        std::ofstream(file) << config;
        mLog = dir / "haproxy.log";
        mPid = ::fork();
        if (mPid == 0) {
            const int out = ::open(mLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execlp("haproxy", "haproxy", "-db", "-f", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Balancer() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    std::uint16_t port() const { return mPort; }
    // Whether the replicas answer through it within `seconds` (their health checks passed).
    bool WaitReady(double seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            try {
                HttpClient client("127.0.0.1", mPort);
                if (client.Send("GET", "/readyz").status == 200) return true;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string log() const { return ReadAll(mLog); }

private:
    static void Fill(std::string& text, const std::string& mark, const std::string& value) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, mark.size(), value);
            at += value.size();
        }
    }

    std::uint16_t mPort;
    pid_t mPid = -1;
    fs::path mLog;
};

class ServerFaults : public ::testing::Test {
protected:
    void SetUp() override {
        VORLIX_REQUIRE_DATABASE();
        if (std::system("command -v haproxy >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "haproxy is missing (scripts/setup --only haproxy)";
        }
        fs::create_directories(mDir);
        mDb = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The writers all come from one address and account per thread: no rate limits.
        const std::vector<std::string> args{"--rate-address", "0:1", "--rate-account", "0:1",
                                            "--quiet-requests"};
        for (int i = 0; i < 2; ++i) {
            mReplicas.push_back(std::make_unique<ServerProcess>(mDb->conninfo(), args));
        }
        mBalancer = std::make_unique<Balancer>(
            std::vector<std::uint16_t>{mReplicas[0]->port(), mReplicas[1]->port()}, mDir);
        ASSERT_TRUE(mBalancer->WaitReady(10.0)) << mBalancer->log();
    }
    void TearDown() override {
        mBalancer.reset();
        mReplicas.clear();
        mDb.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    FaultRunResult Run(std::function<void()> fault) {
        FaultRun run;
        run.port = mBalancer->port();
        run.conninfo = mDb->conninfo();
        run.seconds = RUN_SECONDS;
        run.faultAt = FAULT_AT;
        run.fault = std::move(fault);
        return RunThroughFault(run);
    }

    const fs::path mDir = fs::temp_directory_path() / ("vorlix-faults-" + std::to_string(::getpid()));
    std::unique_ptr<TestDatabase> mDb;
    std::vector<std::unique_ptr<ServerProcess>> mReplicas;
    std::unique_ptr<Balancer> mBalancer;
};

TEST_F(ServerFaults, AReplicaKilledUnderLoadLosesNoAcknowledgedWrite) {
    const pid_t victim = mReplicas[0]->pid();
    const FaultRunResult result = Run([victim] { ::kill(victim, SIGKILL); });
    std::cout << Describe(result);
    EXPECT_EQ(result.lost, 0) << Describe(result);
    EXPECT_GT(result.acknowledged, 0u) << Describe(result);
    // haproxy sent the writers on to the replica left.
    EXPECT_GT(result.acknowledgedAfter, 0u) << Describe(result);
}

TEST_F(ServerFaults, PostgresRestartedUnderLoadAnswers503BrieflyAndLosesNothing) {
    // The cluster of the test run, restarted as a crash would (immediate: no checkpoint). The
    // tests of this program run alone, so no other test sees it go.
    const std::string data = std::string(std::getenv("VORLIX_TEST_PG")) + "/data";
    const std::string restart = "/usr/lib/postgresql/15/bin/pg_ctl -D '" + data +
                                "' -m immediate -w -t 30 restart >/dev/null";
    const std::string command =
        ::geteuid() == 0 ? "runuser -u postgres -- " + restart : restart;
    int status = -1;
    const FaultRunResult result = Run([&] { status = std::system(command.c_str()); });
    std::cout << Describe(result);
    ASSERT_EQ(status, 0) << command;
    EXPECT_EQ(result.lost, 0) << Describe(result);
    for (const auto& [answer, count] : result.statuses) {
        EXPECT_TRUE(answer == 200 || answer == 409 || answer == 503)
            << answer << " answered " << count << " times\n" << Describe(result);
    }
    EXPECT_LT(result.lastFailure, RECOVERY_SECONDS) << Describe(result);
    EXPECT_GT(result.acknowledgedAfter, 0u) << Describe(result);
}

}  // namespace
}  // namespace vorlix::server::test
