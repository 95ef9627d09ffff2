#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vorlix::server::test {

// Writers that save games as fast as the server takes them while `fault` breaks something
// (kills a replica, restarts PostgreSQL). Afterwards each writer's last acknowledged version
// is looked for in the database: a write the server said yes to must be there.
struct FaultRun {
    std::uint16_t port = 0;
    std::string conninfo;
    int clients = 20;
    double seconds = 12.0;
    double faultAt = 3.0;
    std::function<void()> fault;
};

struct FaultRunResult {
    std::uint64_t acknowledged = 0;
    // Acknowledged once the fault had run: the service carried on.
    std::uint64_t acknowledgedAfter = 0;
    std::uint64_t failed = 0;
    // 409s answering a write whose first answer was lost: it had committed.
    std::uint64_t conflicts = 0;
    // By status; -1 for a connection that broke.
    std::map<int, std::uint64_t> statuses;
    // Seconds from the fault to the first and last failed request (0 without failures).
    double firstFailure = 0.0;
    double lastFailure = 0.0;
    double total = 0.0;
    // Writers whose last acknowledged version is not in the database.
    int lost = 0;
    int clients = 0;
};

FaultRunResult RunThroughFault(const FaultRun& run);
// The result as a few lines for a person.
std::string Describe(const FaultRunResult& result);

}  // namespace vorlix::server::test
