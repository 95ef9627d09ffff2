#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vorlix {

// The three analytics services the game reports to.
enum class AnalyticsChannel {
    Engine,       // the engine's own analytics: "category.name" events
    Events,       // the event analytics service
    Attribution,  // the attribution service: events named by their tokens
};

// A parameter value keeps its type into the written line.
using AnalyticsValue = std::variant<bool, std::int64_t, double, std::string>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

// One event as a service received it.
struct AnalyticsRecord {
    std::string time;  // ISO 8601, UTC, milliseconds
    std::string event;
    AnalyticsParams params;  // in the order given
};

}  // namespace vorlix
