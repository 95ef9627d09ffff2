// Load on one vorlix-server replica: seeded accounts, then timed phases of proven score
// reports, "around me" reads and saved-game writes from N client threads, each on its own
// keep-alive connection, with M further connections held open and idle the whole time.
//
//   vorlix-server-bench --port P --db CONNINFO --secret-file F --pid SERVER_PID
//                       [--accounts 1000000] [--clients 100] [--seconds 10] [--idle 1000]
//                       [--phases proofs,around,top,saves]
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "core/Direction.h"
#include "levels/LevelSolver.h"
#include "levels/LevelSupply.h"
#include "server/Crypto.h"
#include "server/Db.h"
#include "server/Tokens.h"
#include "tests/server/HttpClient.h"

using namespace vorlix;
using namespace vorlix::server;
using namespace vorlix::server::test;
using nlohmann::json;

namespace {

// The values of the command line, with the defaults of a full run. The port, the database and the
// pid describe a server already running: this program starts none. `accounts` must be at least 1,
// as account numbers are taken modulo it, and `clients` at most 20000, the number of tokens made
// in advance.
struct Args {
    std::uint16_t port = 0;
    std::string db;
    std::string secretFile;
    int pid = 0;
    std::int64_t accounts = 1'000'000;
    int clients = 100;
    double seconds = 10;
    int idle = 1000;
    std::string seeds;
    std::string phases = "proofs,around,top,saves";
};

// Wall-clock seconds since the epoch, not steady_clock's, because the times put in a token are
// read by another process.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Processor time (user + system) a process has used, in seconds; 0 once it is gone.
double CpuSeconds(int pid) {
    // A process that is gone has no such file: the stream fails to open, the text stays empty and
    // the search below returns 0 for it.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last ')' and not from the start of the line.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    // Skips the ')' and the space after it, so that the first word read is field 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stod(field);
        }
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time of the replica, of the database's processes and of this client, read before
// and after a phase: per request it depends far less on the machine's other load than
// latency does.
struct CpuSample {
    double server = 0;
    double database = 0;
    double client = 0;

    // Each figure is a running total since its process started, so one sample means nothing alone:
    // Phase subtracts two. The pids are looked up in this machine's /proc, so the replica and the
    // database must run here too.
    static CpuSample Take(int serverPid, DbConnection& db) {
        CpuSample sample;
        sample.server = CpuSeconds(serverPid);
        // Only the processes connected at this moment are summed. One that ends between two
        // samples takes its whole past time out of the second, so the difference holds as long as
        // the server's connections stay open.
        const DbResult pids = db.Exec("SELECT pid FROM pg_stat_activity");
        for (int i = 0; i < pids.rows(); ++i) {
            sample.database += CpuSeconds(static_cast<int>(pids.Int(i, 0)));
        }
        sample.client = CpuSeconds(static_cast<int>(getpid()));
        return sample;
    }
};

// Resident memory in kB, or -1 when the process is gone or its status has no VmRSS line.
long RssKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Drops the six characters of "VmRSS:"; stol then skips the blanks before the number
            // and stops at the unit after it.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct PhaseResult {
    std::string name;
    std::uint64_t ok = 0;
    std::uint64_t failed = 0;
    double seconds = 0;
    std::vector<double> latencies;  // milliseconds
    CpuSample cpu;                  // used during the phase

    // Sorts the latencies in place, which is why it is not const. The rank is rounded down: for
    // five latencies and p = 0.5 the index is 2, the third smallest. The min keeps p = 1 inside
    // the vector.
    double Percentile(double p) {
        if (latencies.empty()) {
            return 0;
        }
        std::sort(latencies.begin(), latencies.end());
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    }
};

// Runs `work(thread, client, counter)` on every client thread until the time is up; work
// returns whether the answer was the expected one.
template <typename Work>
PhaseResult Phase(const std::string& name, const Args& args, DbConnection& db, Work work) {
    const CpuSample before = CpuSample::Take(args.pid, db);
    // One slot per thread in each of these vectors: thread t writes only to slot t, so the
    // counting needs no lock. They get their full size here because resizing them while threads
    // run would move the slots.
    std::vector<std::vector<double>> latencies(args.clients);
    std::vector<std::uint64_t> ok(args.clients), failed(args.clients);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto started = std::chrono::steady_clock::now();
    for (int t = 0; t < args.clients; ++t) {
        // `t` is copied because the loop goes on changing it. Everything else is held by
        // reference, which is valid because all threads are joined before this function returns.
        threads.emplace_back([&, t] {
            HttpClient client("127.0.0.1", args.port);
            for (std::uint64_t i = 0; !stop; ++i) {
                // The time covers the whole call of `work`: building the body, signing a token
                // where the phase does so, and any extra request it sends.
                const auto begin = std::chrono::steady_clock::now();
                const bool good = work(t, client, i);
                latencies[t].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
                (good ? ok[t] : failed[t])++;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(args.seconds));
    // Looked at only between two calls of `work`, so a request under way is finished and counted.
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    PhaseResult result;
    result.name = name;
    // Measured after the joins rather than taken from args.seconds: the last requests end after
    // the time is up, and the rate must cover the time they took.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int t = 0; t < args.clients; ++t) {
        result.ok += ok[t];
        result.failed += failed[t];
        result.latencies.insert(result.latencies.end(), latencies[t].begin(), latencies[t].end());
    }
    // Taken once the threads have ended, so the processor time of the last requests is included.
    const CpuSample after = CpuSample::Take(args.pid, db);
    result.cpu = {after.server - before.server, after.database - before.database,
                  after.client - before.client};
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    // Flags come in pairs of name and value; a last argument without a partner is not read.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--port") args.port = static_cast<std::uint16_t>(std::stoi(value));
        else if (flag == "--db") args.db = value;
        else if (flag == "--secret-file") args.secretFile = value;
        else if (flag == "--pid") args.pid = std::stoi(value);
        else if (flag == "--accounts") args.accounts = std::stoll(value);
        else if (flag == "--clients") args.clients = std::stoi(value);
        else if (flag == "--seconds") args.seconds = std::stod(value);
        else if (flag == "--idle") args.idle = std::stoi(value);
        else if (flag == "--seeds") args.seeds = value;
        else if (flag == "--phases") args.phases = value;
        else {
            std::cerr << "unknown flag " << flag << '\n';
            return 2;
        }
    }
    std::ifstream secretIn(args.secretFile);
    std::string secret;
    // Only the first line counts, and getline leaves out its line break, which would otherwise
    // become part of the secret.
    std::getline(secretIn, secret);
    const Tokens tokens(secret);
    const auto token = [&](std::int64_t account) {
        // Valid for an hour. The tokens made in advance are not renewed, so all phases together
        // must end within that time.
        return tokens.Issue(TokenClaims{account, 0, TokenKind::Access, Now(), Now() + 3600});
    };

    // Seed: accounts with random scores (ties everywhere), play time banked for the provers.
    DbConnection db(args.db);
    const DbResult have = db.Exec("SELECT count(*) FROM accounts");
    // Only the missing accounts are added: with 400000 present and 1000000 wanted, the new names
    // run from player400001 to player1000000. A database that already has enough is used as it is,
    // which makes later runs start quickly.
    if (have.Int(0, 0) < args.accounts) {
        const auto started = std::chrono::steady_clock::now();
        db.Exec("INSERT INTO accounts (name, play_budget) SELECT 'player' || g, 1e9 "
                "FROM generate_series($1::bigint + 1, $2::bigint) g",
                {std::to_string(have.Int(0, 0)), std::to_string(args.accounts)});
        // The product of two random numbers leans towards low scores, with a mean near 500, and
        // gives at most 2001 different values, so a million accounts share them. Rows that
        // conflict with existing scores are left alone.
        db.Exec("INSERT INTO scores (account_id, score, best_reported) "
                "SELECT id, (random() * random() * 2000)::integer, 0 FROM accounts "
                "ON CONFLICT DO NOTHING");
        // Gives the planner fresh statistics after the bulk insert, so the phases do not run on
        // plans made for small tables. PostgreSQL refuses VACUUM inside a transaction block, so
        // this connection must not have one open.
        db.Exec("VACUUM ANALYZE");
        std::cout << "seeded " << args.accounts << " accounts in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
    }
    // Proofs go to accounts of their own, so every proof is a new level for its account.
    db.Exec("TRUNCATE proofs");
    // Resets the 20000 accounts that get tokens below. With the proofs emptied as well, a second
    // run finds every level new again. Both statements destroy data, so the database must be one
    // kept for benchmarks.
    db.Exec("UPDATE accounts SET proven = 0, play_budget = 1e9 WHERE id <= 20000");

    // Winning move lists of levels 1..200, made with the game's own level supply.
    BakeLevelDataLoad table = BakeLevelData::Load(args.seeds);
    // A table that does not load is replaced by an empty one and the run goes on.
    const BakeLevelData seeds = table.ok() ? *table.data : BakeLevelData();
    std::vector<std::string> proofs;
    for (std::int32_t level = 1; level <= 200; ++level) {
        DeliveredLevel delivered = LevelSupply::Deliver(level, seeds);
        // The solution delivered with the level is used when there is one; the solver runs only
        // when it is absent or empty.
        std::vector<Coords> moves = delivered.model->solution() && !delivered.model->solution()->empty()
                                        ? *delivered.model->solution()
                                        : LevelSolver::Solve(*delivered.model).solution;
        json names = json::array();
        for (const Coords move : moves) {
            names.push_back(std::string(DirectionName(move)));
        }
        // Serialized once here, so the proofs phase spends no client time on it. Entry i holds
        // level i + 1.
        proofs.push_back(json{{"level", level}, {"moves", names}}.dump());
    }

    // Idle connections, each with one request answered, held open through every phase.
    std::vector<HttpClient> idle;
    for (int i = 0; i < args.idle; ++i) {
        idle.emplace_back("127.0.0.1", args.port);
        // The request makes sure the connection is really in use at the server. Its answer is not
        // looked at here: the check comes after the load.
        idle.back().Send("GET", "/healthz");
    }
    const long rssIdle = RssKb(args.pid);

    std::vector<std::string> clientTokens;
    for (int t = 0; t < 20000; ++t) {
        // Entry t belongs to account t + 1. Signing in advance keeps that work out of the phases
        // that use these tokens.
        clientTokens.push_back("Bearer " + token(t + 1));
    }
    std::vector<PhaseResult> results;
    // Each thread walks its own accounts: thread t proves levels 1..200 on account
    // t + 1 + k * clients, then moves to the next.
    const auto wanted = [&](const std::string& phase) {
        // The commas on both sides make whole names match: "top" is found in ",proofs,top," but
        // not in ",stop,". The list must have no spaces, and an unknown name in it selects
        // nothing.
        return ("," + args.phases + ",").find("," + phase + ",") != std::string::npos;
    };
    if (wanted("proofs")) {
        results.push_back(Phase("proven score reports (POST /v1/proofs)", args, db,
                                [&](int t, HttpClient& client, std::uint64_t i) {
            // With 100 clients, thread 5 at i = 450 has done two rounds of 200 levels: index 5 + 2
            // * 100 = 205, account 206, and proofs[50], level 51. The index wraps at 20000, so
            // this thread is back on its first account after 40000 requests, where its levels are
            // no longer new.
            const std::size_t account = (t + (i / proofs.size()) * args.clients) % clientTokens.size();
            const Reply reply = client.Send("POST", "/v1/proofs", proofs[i % proofs.size()],
                                            {{"Authorization", clientTokens[account]}});
            // A proof that is accepted but not new counts as failed, so accounts used up by a long
            // run show in the failed column.
            return reply.status == 200 && reply.body.find("\"new\":true") != std::string::npos;
        }));
    }
    std::mt19937_64 seed(7);
    if (wanted("around")) {
        results.push_back(Phase("around me (GET /v1/leaderboard/around)", args, db,
                                [&](int t, HttpClient& client, std::uint64_t i) {
            // Large strides scatter the reads over the whole table and repeat the same sequence in
            // every run. Thread 2 at i = 3 gives 23757 + 209458 = 233215, so account 233216 of a
            // million.
            const std::int64_t account = 1 + static_cast<std::int64_t>((i * 7919 + t * 104729) % args.accounts);
            // The account changes with each request and may lie beyond the tokens made in advance,
            // so one is signed here; that cost is in this phase's latency and client processor
            // time.
            const Reply reply = client.Send("GET", "/v1/leaderboard/around", "",
                                            {{"Authorization", "Bearer " + token(account)}});
            return reply.status == 200;
        }));
    }
    if (wanted("top")) {
        results.push_back(Phase("top 10 (GET /v1/leaderboard/top)", args, db,
                                [&](int t, HttpClient& client, std::uint64_t) {
            const Reply reply = client.Send("GET", "/v1/leaderboard/top?limit=10", "",
                                            {{"Authorization", clientTokens[t]}});
            return reply.status == 200;
        }));
    }
    // The version each thread's save is known to have, -1 when unknown. Thread t writes only to
    // account t + 1 and touches only its own entry, so no two threads compete for a save.
    std::vector<std::int64_t> versions(args.clients, -1);
    if (wanted("saves")) {
        results.push_back(Phase("saved-game writes (PUT /v1/accounts/me/saves/Vorlix_SavedGame)", args, db,
                                [&](int t, HttpClient& client, std::uint64_t i) {
            const std::string auth = clientTokens[t];
            if (versions[t] < 0) {
                const Reply read = client.Send("GET", "/v1/accounts/me/saves/Vorlix_SavedGame", "", {{"Authorization", auth}});
                // Any answer but 200 is taken as no save yet, and the first write then names
                // version 0.
                versions[t] = read.status == 200 ? read.json()["version"].get<std::int64_t>() : 0;
            }
            const std::uint32_t level = static_cast<std::uint32_t>(i + 1);
            // The four bytes of a counter in this machine's byte order, so successive writes of a
            // thread carry different data.
            const std::string data(reinterpret_cast<const char*>(&level), 4);
            const Reply reply = client.Send(
                "PUT", "/v1/accounts/me/saves/Vorlix_SavedGame",
                json{{"version", versions[t]}, {"data", Crypto::Base64Encode(data)}}.dump(), {{"Authorization", auth}});
            if (reply.status != 200) {
                // Forgets the version, so the next call reads it again instead of repeating a
                // write with one the server may have refused.
                versions[t] = -1;
                return false;
            }
            // The next write must name the version this one produced. Carrying it over saves a
            // read per write: a thread without failures reads once and then only writes.
            versions[t] = reply.json()["version"].get<std::int64_t>();
            return true;
        }));
    }
    const long rssLoaded = RssKb(args.pid);

    int idleAlive = 0;
    for (HttpClient& client : idle) {
        // Send comes first, so a connection it had to open again already shows in connects(). Only
        // those that answer and never reconnected are counted.
        idleAlive += client.Send("GET", "/healthz").status == 200 && client.connects() == 1;
    }

    std::cout << "\n| phase | requests/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|\n";
    for (PhaseResult& result : results) {
        // The rate counts expected answers only, while the percentiles include the failed requests
        // as well.
        std::printf("| %s | %.0f | %.2f | %.2f | %llu |\n", result.name.c_str(), result.ok / result.seconds,
                    result.Percentile(0.50), result.Percentile(0.99),
                    static_cast<unsigned long long>(result.failed));
    }
    std::printf("\n| phase | replica CPU µs/request | database CPU µs/request | client CPU µs/request |\n"
                "|---|---|---|---|\n");
    for (const PhaseResult& result : results) {
        // Failed requests cost processor time too, so they are in the divisor; the 1 avoids a
        // division by zero when a phase made no request. 2.5 s over 50000 requests are 50 µs each.
        const double requests = static_cast<double>(std::max<std::uint64_t>(1, result.ok + result.failed));
        std::printf("| %s | %.0f | %.0f | %.0f |\n", result.name.c_str(), result.cpu.server * 1e6 / requests,
                    result.cpu.database * 1e6 / requests, result.cpu.client * 1e6 / requests);
    }
    std::printf("\nclients %d, idle connections held %d (still on their first connection: %d), accounts %lld\n",
                args.clients, args.idle, idleAlive, static_cast<long long>(args.accounts));
    // The readings are in kB, hence the 1024. A reading of -1, for a replica that is gone, prints
    // as -0.0.
    std::printf("replica resident memory: %.1f MB with idle connections, %.1f MB after the load\n",
                rssIdle / 1024.0, rssLoaded / 1024.0);
    return 0;
}
