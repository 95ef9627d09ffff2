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

void EngineAnalyticsAdapter::ReportEvent(const std::string& category, const std::string& name) {
    if (Analytics* analytics = EngineAnalytics()) {
        analytics->EngineEvent(category + "." + name);
    }
}

void EngineAnalyticsAdapter::ReportEvent(const std::string& category, const std::string& name,
                                         int value) {
    if (Analytics* analytics = EngineAnalytics()) {
        analytics->EngineEvent(category + "." + name,
                               {{"value1", AnalyticsValue(static_cast<std::int64_t>(value))}});
    }
}

}  // namespace vorlix
