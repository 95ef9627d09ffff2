// The page in a real browser against a real server: the browser half is
// tests/online/page.test.js (node and playwright-core driving Debian's chromium); this side
// gives it a database and a server that allows the page's origin. It runs where the page has
// been built (VORLIX_WEB_DIR names build/web: scripts/test-online sets it when index.wasm is
// there).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {
namespace {

namespace fs = std::filesystem;

// A port no one listens on now, for the page's own server (the server must name the page's
// origin before the page is served).
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Runs `args` to its end with its output and errors in `output`; its exit status.
int RunToEnd(std::vector<std::string> args, std::string& output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    FILE* in = ::fdopen(pipeFds[0], "r");
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        output += buffer;
    }
    std::fclose(in);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OnlineEndToEndPage, ThePageSignsInProvesItsWinAndASecondBrowserJoinsWithALink) {
    VORLIX_REQUIRE_DATABASE();
    const char* webDir = std::getenv("VORLIX_WEB_DIR");
    if (webDir == nullptr || !fs::exists(fs::path(webDir) / "index.wasm")) {
        GTEST_SKIP() << "VORLIX_WEB_DIR names no built page (scripts/web, then scripts/test-online)";
    }
    const char* source = std::getenv("VORLIX_SOURCE_DIR");
    TestDatabase db("online_page");
    // A value the page must come to hold, through its remote configuration.
    const std::string greeting = "hello from the server";
    ASSERT_EQ(RunServer({"config", "set", "greeting", greeting}, db.conninfo()).exitCode, 0);
    const std::uint16_t pagePort = FreePort();
    ASSERT_NE(pagePort, 0);
    // Proofs as fast as a test plays, ranks never stale, and the page's origin allowed.
    ServerProcess server(db.conninfo(),
                         {"--play-time-scale", "0", "--rank-cache-ms", "0", "--cors-origin",
                          "http://127.0.0.1:" + std::to_string(pagePort)});
    std::string output;
    const int status =
        RunToEnd({"node", std::string(source ? source : ".") + "/tests/online/page.test.js", "--server",
             "http://127.0.0.1:" + std::to_string(server.port()), "--web", webDir, "--page-port",
             std::to_string(pagePort), "--greeting", greeting},
            output);
    std::ifstream log(server.logPath());
    std::stringstream serverLog;
    serverLog << log.rdbuf();
    EXPECT_EQ(status, 0) << output << "\n--- the server's log:\n" << serverLog.str();
    std::cout << output;
}

}  // namespace
}  // namespace vorlix::server::test
