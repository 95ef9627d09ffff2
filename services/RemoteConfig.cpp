/*
 * Gives the game static access to the current engine's RemoteConfigService. Fetch asks for new
 * values, ActivateFetched makes them current on a worker and then raises OnChange, and the getters
 * read through one shared helper. No state is kept here apart from the event's subscribers, as the
 * service is looked up on each call.
 */
#include "services/RemoteConfig.h"

#include <future>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/services/remote/RemoteConfigService.h"

namespace vorlix {
namespace {

constexpr const char* PREFIX = "[BI.RemoteConfig] ";
// Said at every level change, so written whole: nothing is put together on the main thread.
constexpr const char* ACTIVATE_LINE = "[BI.RemoteConfig] ActivateFetched()";

// The value of `key` unless it is the service's static fallback.
template <typename T, typename Convert>
T Read(RemoteConfigService* service, const std::string& key, T defaultValue, Convert convert) {
    // No engine or no service is an ordinary case: the caller gets its own default.
    if (service == nullptr) {
        return defaultValue;
    }
    const RemoteValue value = service->GetValue(key);
    // Only the source decides, not the value: with a default of 5, a configured 0 is returned as
    // 0, while a Static value gives 5.
    return value.source() == RemoteValueSource::Static ? defaultValue : convert(value);
}

}  // namespace

RemoteConfigService* RemoteConfig::Service() {
    const Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetSystem<RemoteConfigService>() : nullptr;
}

void RemoteConfig::Fetch() {
    Log::Info(std::string(PREFIX) + "Fetch()");
    // The returned task is not waited for, so nothing here tells the caller how the fetch ended.
    if (RemoteConfigService* service = Service()) {
        service->FetchAsync();
    }
}

void RemoteConfig::ActivateFetched() {
    Log::Info(ACTIVATE_LINE);
    RemoteConfigService* service = Service();
    if (service == nullptr) {
        return;
    }
    // The service joins this worker before it goes, so the pointer outlives the job.
    service->RunInBackground([service] {
        // Uses the captured pointer rather than calling Service() again, since that lookup belongs
        // to the main thread.
        std::future<bool> task = service->ActivateAsync();
        Log::Info(std::string(PREFIX) + ": Async task started");
        // Blocks this worker until the activation ends, so OnChange cannot be raised before the
        // result is known.
        const bool activated = task.get();
        Log::Info(std::string(PREFIX) + ": Async task returned " + (activated ? "True" : "False"));
        if (activated && OnChange.HasSubscribers()) {
            OnChange.Raise();
        }
    });
}

bool RemoteConfig::GetBool(const std::string& key, bool defaultValue) {
    return Read(Service(), key, defaultValue, [](const RemoteValue& v) { return v.AsBool(); });
}

std::int64_t RemoteConfig::GetLong(const std::string& key, std::int64_t defaultValue) {
    return Read(Service(), key, defaultValue, [](const RemoteValue& v) { return v.AsLong(); });
}

int RemoteConfig::GetInt(const std::string& key, int defaultValue) {
    // The default survives the trip through 64 bits unchanged. A configured value outside the
    // range of int is cut to its low bits: with a 32-bit int, 4294967297 reads as 1.
    return static_cast<int>(GetLong(key, static_cast<std::int64_t>(defaultValue)));
}

std::string RemoteConfig::GetString(const std::string& key, const std::string& defaultValue) {
    return Read(Service(), key, defaultValue, [](const RemoteValue& v) { return v.AsString(); });
}

double RemoteConfig::GetDouble(const std::string& key, double defaultValue) {
    return Read(Service(), key, defaultValue, [](const RemoteValue& v) { return v.AsDouble(); });
}

float RemoteConfig::GetFloat(const std::string& key, float defaultValue) {
    // Widening a float to double is exact, so the default comes back unchanged; a configured
    // double is rounded to float.
    return static_cast<float>(GetDouble(key, static_cast<double>(defaultValue)));
}

}  // namespace vorlix
