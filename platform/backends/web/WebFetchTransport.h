#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/backends/web/WebFetch.h"
#include "platform/services/games/OnlineTransport.h"

namespace vorlix {

// The page's transport to the online server: the browser's fetch, from the page's origin to
// the server's (which must allow it: CORS). The page's one thread never waits for an answer:
// Start hands the request to the browser and returns; the answer comes back from the
// browser's event loop, between frames. Requests go one at a time, in the order started, as
// on the desktop. The token travels in the Authorization header and nowhere else (no cookies,
// no cache, no redirects followed).
class WebFetchTransport final : public OnlineTransport {
public:
    static constexpr int TIMEOUT_MS = 10'000;
    // Answers are a few kilobytes (a saved game at most 64 KiB, as base64); more is refused.
    static constexpr int MAX_BODY_BYTES = 1 << 20;

    // `baseUrl` is the server's http:// or https:// address.
    explicit WebFetchTransport(std::string baseUrl);
    // The fetch under way is aborted; no answer still to come is handed on.
    ~WebFetchTransport() override;
    WebFetchTransport(const WebFetchTransport&) = delete;
    WebFetchTransport& operator=(const WebFetchTransport&) = delete;

    void Start(const OnlineRequest& request, const std::atomic<bool>& cancel,
               Answer answer) override;

private:
    struct Waiting {
        OnlineRequest request;
        const std::atomic<bool>* cancel;
        Answer answer;
    };

    void StartNext();
    void Arrived(WebFetchAnswer arrived);

    std::string mBaseUrl;
    std::deque<Waiting> mQueue;
    // The fetch under way (the front of the queue), 0 for none.
    std::uint32_t mFetching = 0;
};

}  // namespace vorlix
