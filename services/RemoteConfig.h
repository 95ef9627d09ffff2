#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Event.h"

namespace vorlix {

class RemoteConfigService;

// The game's side of the remote configuration service: fetch, activation on a worker thread,
// and typed reads that fall back to the caller's default when the service has no value.
class RemoteConfig {
public:
    // Raised on the activation's worker thread after an activation that made fetched values
    // current. A subscriber that touches main-thread state must hand its work over.
    static inline Event<> OnChange;

    static void Fetch();
    // Hands the activation to a worker thread and returns at once.
    static void ActivateFetched();

    static bool GetBool(const std::string& key, bool defaultValue);
    static int GetInt(const std::string& key, int defaultValue);
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static double GetDouble(const std::string& key, double defaultValue);

private:
    // The current engine's service (looked up on the main thread); none without one.
    static RemoteConfigService* Service();
};

}  // namespace vorlix
