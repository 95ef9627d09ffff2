#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vorlix {

// One request through the browser's fetch: what the page's online transport and its remote
// configuration both send. Never with cookies, a referrer or the browser's cache.
struct WebFetchRequest {
    std::string method = "GET";
    // http:// or https://, or relative to the page.
    std::string address;
    // JSON; empty for none.
    std::string body;
    // Sent as "Authorization: Bearer ..." when not empty; never logged.
    std::string token;
    // Sent as If-None-Match when not empty.
    std::string ifNoneMatch;
    // A redirect is followed (to http or https only, as browsers do), or else fails the fetch.
    bool followRedirects = false;
    int timeoutMs = 10'000;
    // A longer answer fails the fetch.
    int maxBodyBytes = 1 << 20;
};

struct WebFetchAnswer {
    // 0 on any failure to get an answer: a network failure, a refusal by CORS, the timeout, a
    // redirect not followed, an answer too long. The page cannot tell them apart any better
    // than the browser says.
    int status = 0;
    std::string body;
    // Seconds from Retry-After (a number or an HTTP date); 0 when absent.
    double retryAfter = 0.0;
    std::string etag;
    // Why there is no answer, for the log.
    std::string error;
};

// The page's fetches under way. The page has one thread and never waits: Start hands the
// request to the browser and returns; `done` runs later, from the browser's event loop
// between frames, unless Abort came first.
class WebFetch {
public:
    using Done = std::function<void(WebFetchAnswer)>;

    // The fetch's id, never 0.
    static std::uint32_t Start(const WebFetchRequest& request, Done done);
    // Stops fetch `id`, if it is still under way; its `done` never runs.
    static void Abort(std::uint32_t id);

    // The browser's answer to fetch `id` (from the page's script).
    static void Arrived(std::uint32_t id, WebFetchAnswer answer);
};

}  // namespace vorlix
