#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/EngineSystem.h"
#include "platform/services/remote/RemoteDocumentSource.h"
#include "platform/services/remote/RemoteValue.h"
#include "platform/engine/WorkerThread.h"

namespace vorlix {

// The remote configuration service: fetches a JSON object of keys to values from its source
// on a worker thread, keeps the fetched values apart until they are activated, and answers
// typed reads with each value's source (activated, in-app default or static fallback). Any
// thread may call it. A fetch that fails (no source, a timeout, an HTTP error, a document that
// is not a JSON object) is logged and changes nothing. A source may answer after its fetch
// has returned (the page's answers from the browser's event loop); an answer that comes after
// the service has gone is dropped. The destructor cancels a running fetch and stops its
// threads (waiting at most WorkerThread::EXIT_WAIT for a source that ignores the cancel).
//
// The desktop service keeps no cache: every fetch asks the source.
class RemoteConfigService final : public EngineSystem {
public:
    explicit RemoteConfigService(std::unique_ptr<RemoteDocumentSource> source);
    ~RemoteConfigService() override;
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    // Starts a fetch on the worker thread; returns at once.
    void FetchAsync();
    // Makes the values fetched since the last activation current. The result is true when
    // there were any; it is ready when the returned future is.
    std::future<bool> ActivateAsync();
    RemoteValue GetValue(std::string_view key) const;
    // In-app defaults, answered while no activated value has the key.
    void SetDefaults(std::map<std::string, std::string, std::less<>> defaults);

    // Runs `job` on the service's second worker (the callers' side of an activation), which
    // is joined with the service.
    void RunInBackground(std::function<void()> job);
    // Blocks until both workers are idle (tests).
    void WaitIdle();

    // Fetches asked for, fetches that succeeded, activations asked for.
    int fetchCount() const { return mFetches.load(); }
    int fetchSuccessCount() const { return mState->fetchSuccesses.load(); }
    int activationCount() const { return mActivations.load(); }

    // The document's values as the service keeps them: text (strings as they stand, other
    // values as JSON); null entries are left out. None when it is not a JSON object (and
    // then, if it is not JSON at all or is nested too deep, why in `why`).
    using Values = std::map<std::string, std::string, std::less<>>;
    static std::optional<Values> ParseDocument(std::string_view text, std::string* why = nullptr);

private:
    // What a fetch touches, shared with the job: a fetch stuck in its source (past the
    // worker's wait at exit) finishes on state that is still there.
    struct State {
        std::unique_ptr<RemoteDocumentSource> source;
        mutable std::mutex mutex;
        Values defaults;
        Values active;
        std::optional<Values> fetched;  // waiting for activation
        std::atomic<bool> stopping{false};
        std::atomic<int> fetchSuccesses{0};
        std::atomic<bool> saidUnconfigured{false};
    };

    static void RunFetch(const std::shared_ptr<State>& state);
    // A fetch's outcome, whenever its source hands it over.
    static void Receive(State& state, FetchedDocument fetched);

    std::shared_ptr<State> mState;
    std::atomic<int> mFetches{0};
    std::atomic<int> mActivations{0};
    // Last: stopped before anything above goes.
    WorkerThread mFetchWorker;
    WorkerThread mBackground;
};

}  // namespace vorlix
