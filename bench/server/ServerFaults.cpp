// A fault run: clients write saved games through haproxy while a command breaks something
// (kills a replica, restarts PostgreSQL). Afterwards every write the server acknowledged must
// be in the database, and the outage (first to last failed request) is reported. The tests
// make shorter runs of the same (tests/server/FaultsTest.cpp).
//
//   vorlix-server-faults --port P --db CONNINFO --fault "COMMAND" [--clients 20] [--seconds 12]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/server/FaultRun.h"

using namespace vorlix::server::test;

int main(int argc, char** argv) {
    FaultRun run;
    std::string fault;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--port") run.port = static_cast<std::uint16_t>(std::stoi(value));
        else if (flag == "--db") run.conninfo = value;
        else if (flag == "--fault") fault = value;
        else if (flag == "--clients") run.clients = std::stoi(value);
        else if (flag == "--seconds") run.seconds = std::stod(value);
        else if (flag == "--fault-at") run.faultAt = std::stod(value);
    }
    int faultStatus = 0;
    // The command is the operator's own, from the benchmark's script.
    run.fault = [&] {
        std::cout << "fault at " << run.faultAt << " s: " << fault << std::endl;
        faultStatus = std::system(fault.c_str());
    };
    const FaultRunResult result = RunThroughFault(run);
    std::printf("fault command exit %d; %s", faultStatus, Describe(result).c_str());
    return result.lost == 0 ? 0 : 1;
}
