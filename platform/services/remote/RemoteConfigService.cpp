/*
 * Moves configuration values from a JSON document to the game's lookups through three sets:
 * fetched, active and defaults. FetchAsync posts RunFetch to a worker, the source answers through
 * Receive, and the parsed values wait in `fetched` until ActivateAsync moves them to `active`.
 * GetValue looks in the active set first, then in the defaults. The sets live in a State guarded
 * by its mutex and shared with the posted jobs, so it can outlive the service; a failed fetch
 * leaves them untouched.
 */
#include "platform/services/remote/RemoteConfigService.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/JsonReader.h"
#include "platform/base/Log.h"

namespace vorlix {

RemoteConfigService::RemoteConfigService(std::unique_ptr<RemoteDocumentSource> source)
    : mState(std::make_shared<State>()) {
    mState->source = std::move(source);
}

RemoteConfigService::~RemoteConfigService() {
    // A fetch in progress gives up at once instead of running out its timeout.
    mState->stopping = true;
}

std::optional<RemoteConfigService::Values> RemoteConfigService::ParseDocument(std::string_view text,
                                                                              std::string* why) {
    std::string error;
    const std::optional<nlohmann::json> document = JsonReader::Parse(text, error);
    if (!document || !document->is_object()) {
        // An empty reason means the text did parse but is not an object; Receive then leaves the
        // brackets out of its warning.
        if (why != nullptr) {
            *why = document ? std::string() : error;
        }
        return std::nullopt;
    }
    Values values;
    for (const auto& [key, value] : document->items()) {
        // A null entry is dropped, so GetValue falls through to the key's default instead of
        // returning the text null.
        if (value.is_null()) {
            continue;
        }
        // Strings are stored without their quotes, other values as compact JSON text: "a" gives a,
        // true gives true, and [1, 2] gives [1,2].
        values[key] = value.is_string()
                          ? value.get<std::string>()
                          : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return values;
}

void RemoteConfigService::FetchAsync() {
    ++mFetches;
    // The job holds the shared state and not `this`, so it does not depend on the service object
    // still existing.
    mFetchWorker.Post([state = mState] { RunFetch(state); });
}

void RemoteConfigService::RunFetch(const std::shared_ptr<State>& state) {
    if (!state->source->Configured()) {
        // Every win asks for a fetch; with nothing to fetch from, say so once, quietly.
        if (!state->saidUnconfigured.exchange(true)) {
            Log::Info("Remote configuration: no source is configured; the shipped values stay");
        }
        return;
    }
    // The page's source answers after this returns, from the browser's event loop: by then
    // the service may be gone, and its answer with it.
    const std::weak_ptr<State> weak = state;
    state->source->Start(state->stopping, [weak](FetchedDocument fetched) {
        if (const std::shared_ptr<State> alive = weak.lock()) {
            Receive(*alive, std::move(fetched));
        }
    });
}

void RemoteConfigService::Receive(State& state, FetchedDocument fetched) {
    const std::string from = state.source->Describe();
    if (!fetched.ok) {
        Log::Warning("Remote configuration: the fetch from " + from + " failed (" + fetched.error +
                     "); the current values stay");
        return;
    }
    std::string why;
    std::optional<Values> values = ParseDocument(fetched.body, &why);
    if (!values) {
        Log::Warning("Remote configuration: " + from + " is not a JSON object" +
                     (why.empty() ? std::string() : " (" + why + ")") +
                     "; the fetch failed and the current values stay");
        return;
    }
    Log::Info("Remote configuration: fetched " + std::to_string(values->size()) + " values from " +
              from + "; they wait for activation");
    {
        // The lock covers just the hand-over, so lookups do not wait for parsing. A second fetch
        // before activation replaces the first one's values.
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.fetched = std::move(values);
    }
    ++state.fetchSuccesses;
}

std::future<bool> RemoteConfigService::ActivateAsync() {
    ++mActivations;
    bool activated = false;
    {
        const std::lock_guard<std::mutex> lock(mState->mutex);
        if (mState->fetched) {
            // The active set is replaced whole, not merged: a key missing from the new document
            // goes back to its default even if the previous document had it.
            mState->active = std::move(*mState->fetched);
            mState->fetched.reset();
            activated = true;
        }
    }
    // The future is ready when it is returned, so waiting on it does not block; false means that
    // no fetched values were waiting.
    std::promise<bool> done;
    done.set_value(activated);
    return done.get_future();
}

RemoteValue RemoteConfigService::GetValue(std::string_view key) const {
    const std::lock_guard<std::mutex> lock(mState->mutex);
    if (const auto active = mState->active.find(key); active != mState->active.end()) {
        return RemoteValue(RemoteValueSource::Remote, active->second);
    }
    if (const auto fallback = mState->defaults.find(key); fallback != mState->defaults.end()) {
        return RemoteValue(RemoteValueSource::Default, fallback->second);
    }
    return RemoteValue();
}

void RemoteConfigService::SetDefaults(Values defaults) {
    const std::lock_guard<std::mutex> lock(mState->mutex);
    mState->defaults = std::move(defaults);
}

void RemoteConfigService::RunInBackground(std::function<void()> job) {
    mBackground.Post(std::move(job));
}

void RemoteConfigService::WaitIdle() {
    // This waits for posted jobs only: a source that answers after its Start has returned may
    // still be pending afterwards.
    mFetchWorker.WaitIdle();
    mBackground.WaitIdle();
}

}  // namespace vorlix
