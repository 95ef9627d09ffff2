/*
 * Starts the real server binary as a child process and gives tests a database, a secret and
 * signed-in sessions to use with it. Spawn is the common base: RunServer waits for the child to
 * end and returns its output, while ServerProcess keeps it running and learns its port from a
 * file. Logs, port files and the secret live in one directory per test process. The server reads
 * the same secret that MintToken signs with, so minted tokens carry a signature it can verify. A
 * TestDatabase must outlive the servers that use it, since its destructor drops the database.
 */
#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "server/Crypto.h"

namespace vorlix::server::test {

namespace {
// Treats an unset variable as empty; building a std::string from the null that getenv returns
// would be undefined.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The process id in the name keeps test programs that run side by side apart. Calling this again
// is harmless, as an existing directory is no error.
std::filesystem::path WorkDir() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("vorlix-server-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Starts the server with both output streams going to the given file and returns the child's pid.
// The caller has to reap it with waitpid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& conninfo, const std::string& output) {
    // Everything is built before fork: tests spawn from several threads, and the child may
    // only make async-signal-safe calls until exec.
    std::string binary = VORLIX_SERVER_BINARY;
    std::vector<std::string> words = args;
    // argv points into binary and words, so neither may change before execve.
    std::vector<char*> argv{binary.data()};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment{"VORLIX_DB=" + conninfo};
    for (char** entry = environ; *entry; ++entry) {
        // rfind with position 0 is a prefix test. An inherited VORLIX_DB is dropped so that the
        // child sees only the one set above; the "=" in the pattern keeps a variable such as
        // VORLIX_DB_X.
        if (std::string_view(*entry).rfind("VORLIX_DB=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    // The pointers are taken in a second pass, once environment has stopped growing. A
    // reallocation would move the strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Both streams share this one descriptor and thus one file offset, so they do not
        // overwrite each other. If execve fails, _exit(127) ends the child without running the
        // exit handlers copied from the parent.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TestDatabase::Available() {
    return !Env("VORLIX_TEST_PG").empty();
}

TestDatabase::TestDatabase(const std::string& name)
    : mName("t_" + name + "_" + std::to_string(::getpid())) {
    // PostgreSQL folds unquoted names to lower case, but takes dbname in a connection string as it
    // stands. Without this, "tooFast" would be created as t_toofast_... and then looked up as
    // t_tooFast_.... As the name goes into the SQL unquoted, keep it to letters, digits and
    // underscores.
    std::transform(mName.begin(), mName.end(), mName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string host = Env("VORLIX_TEST_PG");
    // Connects to the postgres database because a database cannot be dropped or created from a
    // connection to itself.
    mAdmin = "host=" + host + " user=vorlix dbname=postgres";
    DbConnection admin(mAdmin);
    // Clears what an earlier run with the same process id may have left behind. FORCE ends
    // sessions that are still open on it.
    admin.ExecScript("DROP DATABASE IF EXISTS " + mName + " WITH (FORCE)");
    admin.ExecScript("CREATE DATABASE " + mName);
    mConninfo = "host=" + host + " user=vorlix dbname=" + mName;
}

TestDatabase::~TestDatabase() {
    mConn.reset();
    // An exception leaving a destructor would end the whole test program, so a failed drop is
    // ignored.
    try {
        DbConnection admin(mAdmin);
        admin.ExecScript("DROP DATABASE IF EXISTS " + mName + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

DbConnection& TestDatabase::sql() {
    // Opens the connection on first use and replaces one that has broken. A reference kept from an
    // earlier call dangles after such a replacement, so call sql() afresh each time.
    if (!mConn || !mConn->ok()) {
        mConn = std::make_unique<DbConnection>(mConninfo);
    }
    return *mConn;
}

const std::string& TestSecret() {
    // Created once and then shared, so the secret file and MintToken agree. The 32 random bytes
    // become 43 characters of text, above the server's minimum of 32.
    static const std::string secret = Crypto::Base64UrlEncode(Crypto::RandomBytes(32));
    return secret;
}

std::string SecretFile() {
    static const std::string path = [] {
        const std::string file = (WorkDir() / "secret").string();
        // The temporary stream closes at the end of this statement, so the secret is on disk
        // before any server is started with the path.
        std::ofstream(file) << TestSecret() << '\n';
        ::chmod(file.c_str(), 0600);
        return file;
    }();
    return path;
}

RunResult RunServer(const std::vector<std::string>& args, const std::string& conninfo) {
    static int counter = 0;
    const std::string output = (WorkDir() / ("run-" + std::to_string(++counter) + ".log")).string();
    const pid_t pid = Spawn(args, conninfo, output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    // -1 marks a child ended by a signal; real exit codes are 0 to 255, so the two cannot be
    // confused.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadAll(output);
    return result;
}

ServerProcess::ServerProcess(const std::string& conninfo, std::vector<std::string> extraArgs) {
    static int counter = 0;
    const std::string name = "server-" + std::to_string(++counter);
    const std::string portFile = (WorkDir() / (name + ".port")).string();
    mLog = (WorkDir() / (name + ".log")).string();
    // A port file left by an earlier process with the same id would otherwise be read as this
    // server's port.
    std::filesystem::remove(portFile);
    // Port 0 lets the system choose a free port, so replicas and test programs do not collide. The
    // port file is how the chosen one comes back.
    std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--port-file", portFile,
                                  "--secret-file", SecretFile(), "--pool", "8", "--workers", "12"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    mPid = Spawn(args, conninfo, mLog);
    // Polls up to 300 times with 20 ms between tries, about 6 seconds in all. A file that is
    // missing or still empty fails the read and counts as not ready.
    for (int i = 0; i < 300; ++i) {
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) {
            mPort = static_cast<std::uint16_t>(port);
            return;
        }
        int status = 0;
        // Notices a server that has already exited, so the test fails at once with its log instead
        // of waiting out the loop.
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            throw std::runtime_error("vorlix-server did not start:\n" + ReadAll(mLog));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("vorlix-server did not listen in time:\n" + ReadAll(mLog));
}

ServerProcess::~ServerProcess() {
    // Stop sets mPid to -1, so a server that a test has already stopped is left alone here. The
    // check matters: kill with pid -1 signals every process the user may signal.
    if (mPid > 0) {
        std::chrono::milliseconds took{};
        Stop(took);
    }
}

int ServerProcess::Stop(std::chrono::milliseconds& took) {
    const auto started = std::chrono::steady_clock::now();
    ::kill(mPid, SIGTERM);
    int status = 0;
    // Allows 1500 waits of 10 ms, about 15 seconds, for a clean stop. After that the child is
    // killed, and the caller gets -1 and a flat 15000 ms.
    for (int i = 0; i < 1500; ++i) {
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(mPid, SIGKILL);
    ::waitpid(mPid, &status, 0);
    mPid = -1;
    took = std::chrono::milliseconds(15000);
    return -1;
}

std::string DeviceKey(const std::string& seed) {
    // Depends on the seed alone, so the same seed is the same device in every call and tests can
    // seed its hash into the database beforehand.
    return Crypto::Base64UrlEncode(Crypto::Sha256("device:" + seed));
}

Session SignIn(HttpClient& client, const std::string& seed, const std::string& name,
               const std::string& linkCode) {
    nlohmann::json body{{"deviceKey", DeviceKey(seed)}, {"name", name}};
    if (!linkCode.empty()) {
        body["linkCode"] = linkCode;
    }
    const Reply reply = client.Send("POST", "/v1/auth/device", body.dump());
    // Accepts both success codes, as the account may exist already or be created by this call. Any
    // other status throws, because a function that returns a value cannot use the ASSERT macros.
    if (reply.status != 200 && reply.status != 201) {
        throw std::runtime_error("sign-in failed: " + std::to_string(reply.status) + " " + reply.body);
    }
    const nlohmann::json json = reply.json();
    return Session{json["accountId"].get<std::int64_t>(), json["token"].get<std::string>(),
                   json["refreshToken"].get<std::string>()};
}

// Seconds since the Unix epoch, from the wall clock, in the unit that MintToken's times use.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string MintToken(std::int64_t account, std::int64_t issuedAt, std::int64_t expiresAt,
                      TokenKind kind) {
    // The times go in unchecked, so a test can make a token that is no longer valid: expiresAt =
    // Now() - 40 gives one that ran out 40 seconds ago.
    return Tokens(TestSecret()).Issue(TokenClaims{account, 0, kind, issuedAt, expiresAt});
}

}  // namespace vorlix::server::test
