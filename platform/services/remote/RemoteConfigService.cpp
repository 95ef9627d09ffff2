#include "platform/services/remote/RemoteConfigService.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"

namespace vorlix {

RemoteConfigService::RemoteConfigService(std::unique_ptr<RemoteDocumentSource> source)
    : mSource(std::move(source)) {}

RemoteConfigService::~RemoteConfigService() {
    // A fetch in progress gives up at once instead of running out its timeout.
    mStopping = true;
}

std::optional<RemoteConfigService::Values> RemoteConfigService::ParseDocument(
    std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    Values values;
    for (const auto& [key, value] : document.items()) {
        if (value.is_null()) {
            continue;
        }
        values[key] = value.is_string()
                          ? value.get<std::string>()
                          : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return values;
}

void RemoteConfigService::FetchAsync() {
    ++mFetches;
    mFetchWorker.Post([this] { RunFetch(); });
}

void RemoteConfigService::RunFetch() {
    const std::string from = mSource->Describe();
    std::string body;
    std::string error;
    if (!mSource->Fetch(mStopping, body, error)) {
        Log::Warning("Remote configuration: the fetch from " + from + " failed (" + error +
                     "); the current values stay");
        return;
    }
    std::optional<Values> values = ParseDocument(body);
    if (!values) {
        Log::Warning("Remote configuration: " + from +
                     " is not a JSON object; the fetch failed and the current values stay");
        return;
    }
    Log::Info("Remote configuration: fetched " + std::to_string(values->size()) + " values from " +
              from + "; they wait for activation");
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mFetched = std::move(values);
    }
    ++mFetchSuccesses;
}

std::future<bool> RemoteConfigService::ActivateAsync() {
    ++mActivations;
    bool activated = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mFetched) {
            mActive = std::move(*mFetched);
            mFetched.reset();
            activated = true;
        }
    }
    std::promise<bool> done;
    done.set_value(activated);
    return done.get_future();
}

RemoteValue RemoteConfigService::GetValue(std::string_view key) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (const auto active = mActive.find(key); active != mActive.end()) {
        return RemoteValue(RemoteValueSource::Remote, active->second);
    }
    if (const auto fallback = mDefaults.find(key); fallback != mDefaults.end()) {
        return RemoteValue(RemoteValueSource::Default, fallback->second);
    }
    return RemoteValue();
}

void RemoteConfigService::SetDefaults(Values defaults) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mDefaults = std::move(defaults);
}

void RemoteConfigService::RunInBackground(std::function<void()> job) {
    mBackground.Post(std::move(job));
}

void RemoteConfigService::WaitIdle() {
    mFetchWorker.WaitIdle();
    mBackground.WaitIdle();
}

}  // namespace vorlix
