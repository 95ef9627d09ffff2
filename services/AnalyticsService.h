#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/SingletonBehaviour.h"
#include "services/IAnalyticsAdapter.h"

namespace vorlix {

// The game's usage events, handed to every analytics back end in turn (the engine's own
// analytics only).
class AnalyticsService : public SingletonBehaviour<AnalyticsService> {
public:
    AnalyticsService();
    // The adapters are the service's own; a copy starts with its own list.
    AnalyticsService(const AnalyticsService& other);

    void ReportEvent(const std::string& category, const std::string& name);
    void ReportEvent(const std::string& category, const std::string& name, int value);

    const std::vector<std::unique_ptr<IAnalyticsAdapter>>& adapters() const { return mAdapters; }

private:
    std::vector<std::unique_ptr<IAnalyticsAdapter>> mAdapters;
};

}  // namespace vorlix
