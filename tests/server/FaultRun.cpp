/*
 * Measures whether saves acknowledged by a server survive a fault in the middle of a run.
 * RunThroughFault signs in one account per client, then starts one thread per account that keeps
 * writing the same save, each write based on the version the last answer gave. The calling thread
 * sleeps, runs the fault, sleeps again, raises the stop flag and joins the writers. Only then does
 * it sum their counters and compare each account's highest acknowledged version with the row in
 * the database. Describe turns that result into text.
 */
#include "tests/server/FaultRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server/Crypto.h"
#include "server/Db.h"
#include "tests/server/HttpClient.h"

namespace vorlix::server::test {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

FaultRunResult RunThroughFault(const FaultRun& run) {
    // Each thread owns one Writer, so the counters need no lock; the calling thread reads them
    // only after the join.
    struct Writer {
        std::int64_t account = 0;
        std::string token;
        std::int64_t acknowledged = 0;  // highest version the server answered 200 for
        std::uint64_t ok = 0, okAfter = 0, failed = 0, conflicts = 0;
        std::map<int, std::uint64_t> statuses;
    };
    // Sized once before any thread starts: the threads hold references into the vector, and
    // growing it later would leave them dangling.
    std::vector<Writer> writers(static_cast<std::size_t>(run.clients));
    // A random tag gives every run its own device keys, so writers do not resume the saves of an
    // earlier run.
    const std::string tag = Crypto::Base64UrlEncode(Crypto::RandomBytes(6));
    for (int t = 0; t < run.clients; ++t) {
        HttpClient client("127.0.0.1", run.port);
        const std::string key = Crypto::Base64UrlEncode(Crypto::Sha256(tag + std::to_string(t)));
        const Reply reply = client.Send("POST", "/v1/auth/device", json{{"deviceKey", key}}.dump());
        const json body = reply.json();
        // An answer without an account id leaves 0 here, which the final check counts as lost.
        writers[t].account = body.value("accountId", std::int64_t{0});
        writers[t].token = "Bearer " + body.value("token", std::string());
    }
    std::mutex mutex;
    Clock::time_point firstFailure{}, lastFailure{};
    std::atomic<bool> stop{false};
    std::atomic<bool> faulted{false};
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < run.clients; ++t) {
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is shared by reference and must outlive the join.
        threads.emplace_back([&, t] {
            Writer& w = writers[t];
            HttpClient client("127.0.0.1", run.port);
            std::int64_t version = 0;
            while (!stop) {
                int status = 0;
                std::string body;
                try {
                    const json write{{"version", version},
                                     {"data", Crypto::Base64Encode(std::to_string(version + 1))}};
                    // Send itself repeats a request once after a broken connection. If the first
                    // attempt had committed, the repeat carries an outdated version and gets a
                    // 409.
                    const Reply reply = client.Send("PUT", "/v1/accounts/me/saves/Vorlix_SavedGame",
                                                    write.dump(), {{"Authorization", w.token}});
                    status = reply.status;
                    body = reply.body;
                } catch (const std::exception&) {
                    status = -1;
                }
                ++w.statuses[status];
                // Parsing does not throw here: an empty or broken body becomes a discarded value,
                // which is not an object and so ends in the failure branch.
                const json answer = json::parse(body, nullptr, false);
                if (status == 200 && answer.is_object()) {
                    version = answer.value("version", version + 1);
                    w.acknowledged = std::max(w.acknowledged, version);
                    ++w.ok;
                    w.okAfter += faulted ? 1 : 0;
                } else if (status == 409 && answer.is_object()) {
                    // The writer continues from the version the server holds. The conflict does
                    // not raise the acknowledged version, since no 200 was received for it.
                    const json current = answer.value("current", json());
                    version = current.is_object() ? current.value("version", std::int64_t{0}) : 0;
                    ++w.conflicts;
                } else {
                    ++w.failed;
                    {
                        const std::lock_guard lock(mutex);
                        const auto now = Clock::now();
                        // The default time point means that no failure has been noted yet.
                        if (firstFailure == Clock::time_point{}) firstFailure = now;
                        lastFailure = now;
                    }
                    // The pause keeps a writer from spinning while the server is down. The lock is
                    // already released, so other writers can record their failures meanwhile.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(run.faultAt));
    // Taken before the fault runs, so failures during a slow fault count as seconds after it.
    const auto faultTime = Clock::now();
    if (run.fault) {
        run.fault();
    }
    // Set only when the fault has returned: writes acknowledged while it is still running are not
    // counted as after it.
    faulted = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(run.seconds - run.faultAt));
    stop = true;
    // Writers look at the flag between requests, so each one finishes its current request first.
    for (std::thread& thread : threads) thread.join();

    FaultRunResult result;
    result.clients = run.clients;
    DbConnection conn(run.conninfo);
    for (const Writer& w : writers) {
        result.acknowledged += w.ok;
        result.acknowledgedAfter += w.okAfter;
        result.failed += w.failed;
        result.conflicts += w.conflicts;
        for (const auto& [status, count] : w.statuses) result.statuses[status] += count;
        const DbResult row = conn.Exec(
            "SELECT version FROM saves WHERE account_id = $1::bigint AND name = 'Vorlix_SavedGame'",
            {std::to_string(w.account)});
        // No row counts as version 0. With 41 acknowledged, a stored 42 is fine, because a write
        // may commit without its answer arriving, while a stored 40 means a lost write.
        const std::int64_t stored = row.rows() ? row.Int(0, 0) : 0;
        if (w.account == 0 || stored < w.acknowledged) ++result.lost;
    }
    const auto since = [&](Clock::time_point at) {
        return std::chrono::duration<double>(at - faultTime).count();
    };
    if (result.failed > 0) {
        result.firstFailure = since(firstFailure);
        result.lastFailure = since(lastFailure);
    }
    result.total = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

std::string Describe(const FaultRunResult& result) {
    // The buffer is reused for every line, so each must be appended before the next is formatted.
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "%.1f s, %d clients\n", result.total, result.clients);
    text += line;
    std::snprintf(line, sizeof line,
                  "acknowledged writes %llu (%llu after the fault), failed requests %llu, "
                  "409 after a lost answer %llu\n",
                  static_cast<unsigned long long>(result.acknowledged),
                  static_cast<unsigned long long>(result.acknowledgedAfter),
                  static_cast<unsigned long long>(result.failed),
                  static_cast<unsigned long long>(result.conflicts));
    text += line;
    text += "statuses:";
    for (const auto& [status, count] : result.statuses) {
        text += " " + std::to_string(status) + "×" + std::to_string(count);
    }
    text += "\n";
    // Without failures both times are 0 and would read like a real measurement.
    if (result.failed > 0) {
        std::snprintf(line, sizeof line,
                      "failures from %.2f s to %.2f s after the fault (outage %.2f s)\n",
                      result.firstFailure, result.lastFailure,
                      result.lastFailure - result.firstFailure);
        text += line;
    }
    std::snprintf(line, sizeof line, "accounts whose acknowledged write is missing: %d of %d\n",
                  result.lost, result.clients);
    text += line;
    return text;
}

}  // namespace vorlix::server::test
