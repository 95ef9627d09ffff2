#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Component.h"

namespace vorlix {

// A value of an analytics event's data, as the game hands it over.
using NumbersValue = std::variant<bool, int, std::int64_t, double, std::string,
                                  std::chrono::system_clock::time_point>;
// An event's data, in the order the entries were given.
using NumbersData = std::vector<std::pair<std::string, NumbersValue>>;

// A value as text: "True"/"False", decimal numbers (3.5, 12), strings as they stand, times as
// ISO 8601 in UTC.
std::string NumbersText(const NumbersValue& value);

// Base of the analytics sinks reached through Numbers. Its object survives scene loads.
class NumbersBase : public Component {
public:
    virtual void Init() {}
    virtual void SendEvent(const std::string& key, const NumbersData& data) {
        (void)key;
        (void)data;
    }

protected:
    void OnCreated() override;
};

}  // namespace vorlix
