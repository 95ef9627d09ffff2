// vorlix-server: the online services of the game. See server/README.md.
#include <sys/resource.h>

#include <boost/asio/signal_set.hpp>

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "levels/BakeLevelData.h"
#include "server/Api.h"
#include "server/Db.h"
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Migrations.h"
#include "server/Options.h"
#include "server/Prover.h"
#include "server/Tokens.h"

using namespace vorlix;
using namespace vorlix::server;

namespace {

constexpr const char* USAGE =
    "usage: vorlix-server [serve] [--listen HOST:PORT] [--db CONNINFO] [--secret-file FILE] ...\n"
    "       vorlix-server migrate [--to VERSION] [--db CONNINFO]\n"
    "       vorlix-server config set KEY VALUE [--db CONNINFO]\n"
    "       vorlix-server config load FILE [--db CONNINFO]\n";

// Connects, waiting a little for a database that is still starting.
std::unique_ptr<DbConnection> Connect(const std::string& conninfo) {
    // Up to 21 tries with 20 pauses between them, so about 5 seconds of waiting on top of the
    // attempts themselves. The last error goes on to the caller.
    for (int attempt = 0;; ++attempt) {
        try {
            return std::make_unique<DbConnection>(conninfo);
        } catch (const DbError&) {
            if (attempt >= 20) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
}

// A value that reads as JSON is stored as that JSON; anything else as a string.
nlohmann::json ConfigValue(const std::string& text) {
    // With exceptions off, a failed parse gives a discarded value instead of throwing. So 5 is
    // stored as a number and true as a boolean, while hello becomes the string "hello".
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(text) : parsed;
}

// `set` merges one key into the stored configuration; `load` replaces the whole of it with the
// file's object. Returns 2 for wrong operands and 1 for a file that can't be used, both before the
// database is touched.
int Config(const Options& options) {
    const auto& args = options.operands;
    nlohmann::json entries = nlohmann::json::object();
    bool replace = false;
    if (args.size() == 3 && args[0] == "set") {
        entries[args[1]] = ConfigValue(args[2]);
    } else if (args.size() == 2 && args[0] == "load") {
        std::ifstream in(args[1]);
        std::stringstream text;
        text << in.rdbuf();
        entries = nlohmann::json::parse(text.str(), nullptr, false);
        // A file that did not open leaves `in` failed, and text that is not JSON parses to a
        // discarded value, which is no object either.
        if (!in || !entries.is_object()) {
            std::cerr << "vorlix-server: " << args[1] << " is not a JSON object\n";
            return 1;
        }
        replace = true;
    } else {
        std::cerr << USAGE;
        return 2;
    }
    auto conn = Connect(options.db);
    // Brings the schema up to date first, so the command also works on a database no server has
    // started on yet.
    Migrations::Apply(*conn);
    // The rows and the revision change in one transaction, so a reader can't see new entries under
    // the old revision or a table emptied by the DELETE.
    const std::int64_t revision = InTransaction(*conn, [&](DbConnection& c) {
        if (replace) {
            c.Exec("DELETE FROM config_entries");
        }
        // jsonb_each makes one row per top-level key: {"a": 1, "b": "x"} gives two. The conflict
        // clause lets `set` overwrite an existing key.
        c.Exec("INSERT INTO config_entries (key, value) SELECT key, value FROM jsonb_each($1::jsonb) "
               "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
               {entries.dump()});
        return c.Exec("UPDATE config_revision SET revision = revision + 1 WHERE id = 1 "
                      "RETURNING revision")
            .Int(0, 0);
    });
    std::cout << "configuration revision " << revision << " (" << entries.size() << " keys "
              << (replace ? "loaded" : "set") << ")\n";
    return 0;
}

// Lifts the soft limit on open files to the hard one, which needs no privilege. Each socket takes
// a descriptor, so the limit caps the connections. A failure is ignored and the old limit stays.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Sets things up in order of dependence: secret, seed table, schema, pool, api, then the socket.
// Blocks in Run until the server is stopped, then joins its helper threads before the locals they
// refer to are destroyed.
int Serve(const Options& options) {
    std::string error;
    const std::string secret = options.ReadSecret(error);
    if (!error.empty()) {
        std::cerr << "vorlix-server: " << error << '\n';
        return 2;
    }
    if (secret.size() < Tokens::MIN_SECRET_BYTES) {
        std::cerr << "vorlix-server: the token secret (--secret-file or VORLIX_TOKEN_SECRET) must "
                     "hold at least 32 bytes\n";
        return 2;
    }
    BakeLevelDataLoad table = BakeLevelData::Load(options.seedsPath);
    if (!table.ok()) {
        // The game itself falls back to searching every level; proofs must agree with it.
        Log::Warn("baked seed table not loaded; every level is searched", {{"reason", table.error}});
    }
    {
        // The inner scope closes this connection before the pool is created.
        auto conn = Connect(options.db);
        const int before = Migrations::Apply(*conn);
        Log::Info("schema ready", {{"from", before}, {"version", Migrations::Latest()}});
    }
    RaiseFileLimit();
    Log::SetRequestLogging(options.logRequests);

    DbPool pool(options.db, options.pool);
    // The table is moved out only when it loaded; otherwise the prover gets an empty one.
    Prover prover(table.ok() ? std::move(*table.data) : BakeLevelData(), options.maxLevel);
    Metrics metrics;
    Api api(options, pool, Tokens(secret), prover, metrics);
    // Made once before listening, so the first requests find their partitions.
    api.EnsurePartitions();
    HttpServer server(api, metrics, options.ioThreads, options.workers);
    const std::uint16_t port = server.Listen(options.host, options.port);
    if (!options.portFile.empty()) {
        // The temporary stream is flushed and closed at the end of this statement, before the
        // rename. Whoever waits for the port file therefore finds it complete. It holds the port
        // Listen returned.
        std::ofstream(options.portFile + ".tmp") << port << '\n';
        std::rename((options.portFile + ".tmp").c_str(), options.portFile.c_str());
    }
    Log::Info("listening", {{"host", options.host}, {"port", port}, {"pid", ::getpid()}});

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    // Partitions for the days ahead, made again every hour.
    std::thread partitions([&] {
        std::unique_lock lock(mutex);
        // Returns false when an hour passes with `done` unset, which runs the body, and true as
        // soon as `done` is set.
        while (!wake.wait_for(lock, std::chrono::hours(1), [&] { return done; })) {
            // Released during the database work, so the shutdown below can set `done` without
            // waiting for it.
            lock.unlock();
            api.EnsurePartitions();
            lock.lock();
        }
    });
    std::thread stopper;
    boost::asio::signal_set signals(server.context(), SIGTERM, SIGINT);
    // Armed once, so a second signal can't assign to `stopper` while it holds a running thread,
    // which would end the process.
    signals.async_wait([&](const boost::system::error_code& ec, int signal) {
        if (ec) {
            return;
        }
        Log::Info("stopping", {{"signal", signal}});
        // Off the socket threads: the wait for requests in flight sleeps.
        stopper = std::thread([&] { server.Stop(std::chrono::milliseconds(9000)); });
    });
    server.Run();
    // Not joinable if Run returned without a signal.
    if (stopper.joinable()) {
        stopper.join();
    }
    {
        // Set under the mutex, so the change can't fall between the thread's test of `done` and
        // its wait, where the notification would be lost.
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    partitions.join();
    Log::Info("stopped");
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failure while running, 2 for a bad command line or an
// unusable secret.
int main(int argc, char** argv) {
    std::string error;
    const std::optional<Options> options = Options::Parse(argc, argv, error);
    if (!options) {
        std::cerr << "vorlix-server: " << error << '\n' << USAGE;
        return 2;
    }
    try {
        if (options->command == "serve") {
            return Serve(*options);
        }
        if (options->command == "migrate") {
            auto conn = Connect(options->db);
            const int before = Migrations::Apply(*conn, options->migrateTo);
            std::cout << "schema at version " << Migrations::Current(*conn) << " (was " << before
                      << ")\n";
            return 0;
        }
        if (options->command == "config") {
            return Config(*options);
        }
    } catch (const std::exception& failure) {
        std::cerr << "vorlix-server: " << failure.what() << '\n';
        return 1;
    }
    // Reached by a command that none of the branches above took.
    std::cerr << USAGE;
    return 2;
}
