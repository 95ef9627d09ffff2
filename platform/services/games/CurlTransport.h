#pragma once

#include <memory>
#include <string>

#include "platform/services/games/OnlineTransport.h"

namespace vorlix {

struct CurlLibrary;

// The desktop's transport: libcurl (opened by the first request), one keep-alive connection
// reused between requests (the worker thread is its only user). `baseUrl` is the server's
// http:// or https:// address.
class CurlTransport final : public BlockingOnlineTransport {
public:
    static constexpr long TIMEOUT_MS = 10'000;
    static constexpr long CONNECT_TIMEOUT_MS = 5'000;
    // Answers are a few kilobytes (a saved game at most 64 KiB, as base64); more is refused.
    static constexpr std::size_t MAX_BODY_BYTES = 1 << 20;

    explicit CurlTransport(std::string baseUrl);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    OnlineResponse Send(const OnlineRequest& request, const std::atomic<bool>& cancel) override;

private:
    std::string mBaseUrl;
    const CurlLibrary* mLibrary = nullptr;  // with the handle, from the first request
    void* mCurl = nullptr;
};

}  // namespace vorlix
