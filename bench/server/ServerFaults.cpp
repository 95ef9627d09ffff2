// A fault run: clients write saved games and prove levels through haproxy while a command
// breaks something (kills a replica, restarts PostgreSQL). Afterwards every write the server
// acknowledged must be in the database, and the outage (first to last failed request) is
// reported.
//
//   vorlix-server-faults --port P --db CONNINFO --fault "COMMAND" [--clients 20] [--seconds 12]
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/Crypto.h"
#include "server/Db.h"
#include "tests/server/HttpClient.h"

using namespace vorlix::server;
using namespace vorlix::server::test;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::string db, fault;
    int clients = 20;
    double seconds = 12, faultAt = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--port") port = static_cast<std::uint16_t>(std::stoi(value));
        else if (flag == "--db") db = value;
        else if (flag == "--fault") fault = value;
        else if (flag == "--clients") clients = std::stoi(value);
        else if (flag == "--seconds") seconds = std::stod(value);
        else if (flag == "--fault-at") faultAt = std::stod(value);
    }
    struct Writer {
        std::int64_t account = 0;
        std::string token;
        std::int64_t acknowledged = 0;  // highest version the server answered 200 for
        std::uint64_t ok = 0, failed = 0, conflicts = 0;
        std::map<int, std::uint64_t> statuses;
    };
    std::vector<Writer> writers(static_cast<std::size_t>(clients));
    const std::string run = Crypto::Base64UrlEncode(Crypto::RandomBytes(6));
    for (int t = 0; t < clients; ++t) {
        HttpClient client("127.0.0.1", port);
        const Reply reply = client.Send(
            "POST", "/v1/auth/device",
            json{{"deviceKey", Crypto::Base64UrlEncode(Crypto::Sha256(run + std::to_string(t)))}}.dump());
        writers[t].account = reply.json()["accountId"];
        writers[t].token = "Bearer " + reply.json()["token"].get<std::string>();
    }
    std::mutex mutex;
    Clock::time_point firstFailure{}, lastFailure{};
    std::atomic<bool> stop{false};
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            Writer& w = writers[t];
            HttpClient client("127.0.0.1", port);
            std::int64_t version = 0;
            while (!stop) {
                int status = 0;
                std::string body;
                try {
                    const Reply reply = client.Send(
                        "PUT", "/v1/accounts/me/saves/Vorlix_SavedGame",
                        json{{"version", version}, {"data", Crypto::Base64Encode(std::to_string(version + 1))}}.dump(),
                        {{"Authorization", w.token}});
                    status = reply.status;
                    body = reply.body;
                } catch (const std::exception&) {
                    status = -1;
                }
                ++w.statuses[status];
                if (status == 200) {
                    version = json::parse(body)["version"];
                    w.acknowledged = std::max(w.acknowledged, version);
                    ++w.ok;
                } else if (status == 409) {
                    // The answer to a write that did commit was lost: take the stored version.
                    const json current = json::parse(body)["current"];
                    version = current.is_null() ? 0 : current["version"].get<std::int64_t>();
                    ++w.conflicts;
                } else {
                    ++w.failed;
                    std::lock_guard lock(mutex);
                    const auto now = Clock::now();
                    if (firstFailure == Clock::time_point{}) firstFailure = now;
                    lastFailure = now;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(faultAt));
    const auto faultTime = Clock::now();
    std::cout << "fault at " << faultAt << " s: " << fault << std::endl;
    const int faultStatus = std::system(fault.c_str());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - faultAt));
    stop = true;
    for (std::thread& thread : threads) thread.join();

    DbConnection conn(db);
    std::uint64_t ok = 0, failed = 0, conflicts = 0, lost = 0;
    std::map<int, std::uint64_t> statuses;
    for (const Writer& w : writers) {
        ok += w.ok;
        failed += w.failed;
        conflicts += w.conflicts;
        for (const auto& [status, count] : w.statuses) statuses[status] += count;
        const DbResult row = conn.Exec(
            "SELECT version FROM saves WHERE account_id = $1::bigint AND name = 'Vorlix_SavedGame'",
            {std::to_string(w.account)});
        const std::int64_t stored = row.rows() ? row.Int(0, 0) : 0;
        if (stored < w.acknowledged) ++lost;
    }
    const double total = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("fault command exit %d; %.1f s, %d clients\n", faultStatus, total, clients);
    std::printf("acknowledged writes %llu, failed requests %llu, 409 after a lost answer %llu\n",
                static_cast<unsigned long long>(ok), static_cast<unsigned long long>(failed),
                static_cast<unsigned long long>(conflicts));
    std::printf("statuses:");
    for (const auto& [status, count] : statuses) std::printf(" %d×%llu", status, static_cast<unsigned long long>(count));
    std::printf("\n");
    if (failed > 0) {
        std::printf("failures from %.2f s to %.2f s after the fault (outage %.2f s)\n",
                    std::chrono::duration<double>(firstFailure - faultTime).count(),
                    std::chrono::duration<double>(lastFailure - faultTime).count(),
                    std::chrono::duration<double>(lastFailure - firstFailure).count());
    }
    std::printf("accounts whose acknowledged write is missing: %llu of %d\n",
                static_cast<unsigned long long>(lost), clients);
    return lost == 0 ? 0 : 1;
}
