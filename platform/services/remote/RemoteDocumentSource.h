#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace vorlix {

// What one fetch of the remote configuration's document came to.
struct FetchedDocument {
    bool ok = false;
    // The document's text when `ok`; else empty.
    std::string body;
    // Why it failed, for the log.
    std::string error;
};

// Where the remote configuration's document comes from. Start runs on the service's worker
// thread and hands the outcome to `done`, exactly once: a source that may wait there answers
// before it returns (BlockingDocumentSource, the desktop's); the page's, whose worker is its
// one thread and must never wait, answers later on that same thread, from the browser's event
// loop between frames. Soon after `cancel` turns true (the service is shutting down) a source
// gives up; one destroyed drops the answer still to come.
class RemoteDocumentSource {
public:
    using Done = std::function<void(FetchedDocument)>;

    // Documents are a few kilobytes; anything far larger is refused.
    static constexpr std::size_t MAX_DOCUMENT_BYTES = 1 << 20;

    virtual ~RemoteDocumentSource() = default;

    virtual void Start(const std::atomic<bool>& cancel, Done done) = 0;
    // The source as log lines name it.
    virtual std::string Describe() const = 0;
    // False when no source was named at all: a normal setup, not a failure to warn about.
    virtual bool Configured() const { return true; }
};

// A source whose Fetch waits for the document on the worker thread.
class BlockingDocumentSource : public RemoteDocumentSource {
public:
    // The document's text, or false with the reason in `error`.
    virtual bool Fetch(const std::atomic<bool>& cancel, std::string& body, std::string& error) = 0;

    void Start(const std::atomic<bool>& cancel, Done done) final {
        FetchedDocument fetched;
        fetched.ok = Fetch(cancel, fetched.body, fetched.error);
        if (!fetched.ok) {
            fetched.body.clear();
        }
        done(std::move(fetched));
    }
};

// A document held in memory, for tests: what Fetch answers can be changed at any time.
class FixedDocumentSource final : public BlockingDocumentSource {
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
