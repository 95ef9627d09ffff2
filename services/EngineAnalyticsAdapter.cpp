/*
 * Turns category and name pairs into engine events, provided consent and the service are both
 * there. Each report first asks EngineAnalytics for the service, then fills the reused name and
 * parameter buffers and passes them on.
 */
#include "services/EngineAnalyticsAdapter.h"

#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/services/analytics/Analytics.h"
#include "services/DataConsent.h"

namespace vorlix {
// A missing service, or no consent, only loses the event.
Analytics* EngineAnalyticsAdapter::EngineAnalytics() const {
    if (!DataConsent::Granted()) {
        return nullptr;
    }
    return mOwner.engine().GetSystem<Analytics>();
}

const std::string& EngineAnalyticsAdapter::EventName(const std::string& category,
                                                    const std::string& name) {
    // Overwrites the shared buffer, so the returned reference holds this name only until the next
    // call: "level" and "win" give "level.win".
    mName.assign(category).append(".").append(name);
    return mName;
}

void EngineAnalyticsAdapter::ReportEvent(const std::string& category, const std::string& name) {
    if (Analytics* analytics = EngineAnalytics()) {
        // Drops the "value1" entry that the other overload may have left behind.
        mParams.clear();
        analytics->EngineEvent(EventName(category, name), mParams);
    }
}

void EngineAnalyticsAdapter::ReportEvent(const std::string& category, const std::string& name,
                                         int value) {
    if (Analytics* analytics = EngineAnalytics()) {
        // Leaves exactly one entry, whether the last report had none or one.
        mParams.resize(1);
        mParams[0].first.assign("value1");
        mParams[0].second = static_cast<std::int64_t>(value);
        analytics->EngineEvent(EventName(category, name), mParams);
    }
}

}  // namespace vorlix
