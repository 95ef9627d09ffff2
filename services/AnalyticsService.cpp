/*
 * Passes each reported event to the adapters in the list, in order. Both constructors fill that
 * list themselves with one engine adapter.
 */
#include "services/AnalyticsService.h"

#include "services/EngineAnalyticsAdapter.h"

namespace vorlix {

AnalyticsService::AnalyticsService() {
    mAdapters.push_back(std::make_unique<EngineAnalyticsAdapter>(*this));
}

// The adapter is built on `*this`, so the copy needs one bound to itself; the unique_ptr list
// could not be copied anyway.
AnalyticsService::AnalyticsService(const AnalyticsService& other)
    : SingletonBehaviour<AnalyticsService>(other) {
    mAdapters.push_back(std::make_unique<EngineAnalyticsAdapter>(*this));
}

void AnalyticsService::ReportEvent(const std::string& category, const std::string& name) {
    for (const auto& adapter : mAdapters) {
        adapter->ReportEvent(category, name);
    }
}

void AnalyticsService::ReportEvent(const std::string& category, const std::string& name,
                                   int value) {
    for (const auto& adapter : mAdapters) {
        adapter->ReportEvent(category, name, value);
    }
}

}  // namespace vorlix
