#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

namespace vorlix {

// Where the remote configuration's document comes from. Fetch runs on the service's worker
// thread; it gives up soon after `cancel` turns true (the service is shutting down).
class RemoteDocumentSource {
public:
    // Documents are a few kilobytes; anything far larger is refused.
    static constexpr std::size_t MAX_DOCUMENT_BYTES = 1 << 20;

    virtual ~RemoteDocumentSource() = default;

    // The document's text, or false with the reason in `error`.
    virtual bool Fetch(const std::atomic<bool>& cancel, std::string& body, std::string& error) = 0;
    // The source as log lines name it.
    virtual std::string Describe() const = 0;
    // False when no source was named at all: a normal setup, not a failure to warn about.
    virtual bool Configured() const { return true; }
};

// A document held in memory, for tests: what Fetch answers can be changed at any time.
class FixedDocumentSource final : public RemoteDocumentSource {
public:
    explicit FixedDocumentSource(std::string body = "{}") : mBody(std::move(body)) {}

    void setBody(std::string body);
    // Every fetch fails with `reason` (none: fetches work again).
    void setFailure(std::string reason);
    // While held, fetches wait (until released or cancelled): a fetch still in progress.
    void setHeld(bool held);

    bool Fetch(const std::atomic<bool>& cancel, std::string& body, std::string& error) override;
    std::string Describe() const override { return "the test document"; }

private:
    std::mutex mMutex;
    std::condition_variable mReleased;
    std::string mBody;
    std::string mFailure;
    bool mHeld = false;
};

}  // namespace vorlix
