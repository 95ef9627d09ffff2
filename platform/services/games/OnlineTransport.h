#pragma once

#include <atomic>
#include <string>

namespace vorlix {

// One HTTP exchange with the online services' server.
struct OnlineRequest {
    std::string method;  // GET, POST, PUT
    // Below the server's address: "/v1/proofs".
    std::string path;
    // JSON; empty for none.
    std::string body;
    // The session token; empty for none. Never logged.
    std::string token;
};

struct OnlineResponse {
    // 0 when the server could not be reached (refused, timed out, cut off).
    int status = 0;
    std::string body;
    // Seconds from Retry-After; 0 when absent.
    double retryAfter = 0.0;
    // Why the server could not be reached, for the log.
    std::string error;

    bool reached() const { return status != 0; }
    // The server is there but cannot answer now (its database is down): try again later.
    bool unavailable() const { return status == 0 || status == 502 || status == 503 || status == 504; }
};

// Carries requests to the server. Send runs on the services' worker thread, one request at a
// time, and gives up soon after `cancel` turns true (the services are shutting down).
class OnlineTransport {
public:
    virtual ~OnlineTransport() = default;
    virtual OnlineResponse Send(const OnlineRequest& request, const std::atomic<bool>& cancel) = 0;
};

}  // namespace vorlix
