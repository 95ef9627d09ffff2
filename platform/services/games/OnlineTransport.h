#pragma once

#include <atomic>
#include <functional>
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
    // Seconds from Retry-After (OnlineAnswer::RetryAfterSeconds); 0 when absent.
    double retryAfter = 0.0;
    // Why the server could not be reached, for the log.
    std::string error;

    bool reached() const { return status != 0; }
    // The server is there but cannot answer now (its database is down): try again later.
    bool unavailable() const { return status == 0 || status == 502 || status == 503 || status == 504; }
};

// Carries requests to the server, one at a time. Start runs on the services' worker thread
// and hands the answer to `answer`: a transport that may wait there answers before it returns
// (BlockingOnlineTransport, the desktop's); the page's, whose worker is its one thread and
// must never wait, answers later on that same thread, in the order the requests were started.
// Soon after `cancel` turns true (the services are shutting down) a transport gives up; one
// destroyed drops the answers still to come.
class OnlineTransport {
public:
    using Answer = std::function<void(OnlineResponse)>;

    virtual ~OnlineTransport() = default;
    virtual void Start(const OnlineRequest& request, const std::atomic<bool>& cancel,
                       Answer answer) = 0;
};

// A transport whose Send waits for the answer on the worker thread.
class BlockingOnlineTransport : public OnlineTransport {
public:
    virtual OnlineResponse Send(const OnlineRequest& request, const std::atomic<bool>& cancel) = 0;

    void Start(const OnlineRequest& request, const std::atomic<bool>& cancel,
               Answer answer) final {
        answer(Send(request, cancel));
    }
};

}  // namespace vorlix
