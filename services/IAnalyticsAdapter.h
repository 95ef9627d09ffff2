#pragma once

#include <string>

namespace vorlix {

// One analytics back end behind AnalyticsService.
class IAnalyticsAdapter {
public:
    virtual ~IAnalyticsAdapter() = default;

    virtual void ReportEvent(const std::string& category, const std::string& name) = 0;
    virtual void ReportEvent(const std::string& category, const std::string& name, int value) = 0;
};

}  // namespace vorlix
