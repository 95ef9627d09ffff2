#pragma once

#include "platform/services/analytics/AnalyticsRecord.h"
#include "services/IAnalyticsAdapter.h"

namespace vorlix {

class Analytics;
class Component;

// The engine's own analytics: custom events named "category.name", a value under "value1".
class EngineAnalyticsAdapter final : public IAnalyticsAdapter {
public:
    // Reports to the analytics of `owner`'s engine (asked at each report: the owner is made
    // before it joins one).
    explicit EngineAnalyticsAdapter(const Component& owner) : mOwner(owner) {}

    void ReportEvent(const std::string& category, const std::string& name) override;
    void ReportEvent(const std::string& category, const std::string& name, int value) override;

private:
    Analytics* EngineAnalytics() const;
    // "category.name", in the buffer kept for it.
    const std::string& EventName(const std::string& category, const std::string& name);

    const Component& mOwner;
    // Kept from one event to the next, so that a report allocates nothing once they have
    // grown to their size.
    std::string mName;
    AnalyticsParams mParams;
};

}  // namespace vorlix
