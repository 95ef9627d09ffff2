#pragma once

#include "services/IAnalyticsAdapter.h"

namespace vorlix {

// The engine's own analytics: custom events named "category.name", a value under "value1".
class EngineAnalyticsAdapter final : public IAnalyticsAdapter {
public:
    void ReportEvent(const std::string& category, const std::string& name) override;
    void ReportEvent(const std::string& category, const std::string& name, int value) override;
};

}  // namespace vorlix
