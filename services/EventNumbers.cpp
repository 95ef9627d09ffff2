/*
 * Sends events to the Analytics service, turning each value to text first and then to a number
 * where that text parses.
 */
#include "services/EventNumbers.h"

#include "platform/engine/Engine.h"
#include "platform/base/NumberText.h"
#include "platform/services/analytics/Analytics.h"
#include "services/DataConsent.h"

namespace vorlix {

void EventNumbers::SendEvent(const std::string& key, const NumbersData& data) {
    Analytics* analytics = DataConsent::Granted() ? engine().GetSystem<Analytics>() : nullptr;
    if (analytics == nullptr) {
        return;  // no service or no consent: the event is lost, nothing else changes
    }
    if (data.empty()) {
        // An event without data uses the overload that takes no parameters.
        analytics->LogEvent(key);
        return;
    }
    AnalyticsParams params;
    params.reserve(data.size());
    for (const auto& [name, value] : data) {
        std::string text = NumbersText(value);
        double number = 0.0;
        // The text decides, not the original type: the int 12 and the string "12" both go out as
        // 12.0.
        if (NumberText::ParseDouble(text, number)) {
            params.emplace_back(name, number);
        } else {
            // The text is moved only here, after parsing has finished with it.
            params.emplace_back(name, std::move(text));
        }
    }
    analytics->LogEvent(key, params);
}

}  // namespace vorlix
