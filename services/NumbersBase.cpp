/*
 * Supplies what the analytics sinks share: the conversion of event values to text, and an object
 * that stays across scene loads.
 */
#include "services/NumbersBase.h"

#include "platform/engine/GameObject.h"
#include "platform/base/NumberText.h"
#include "platform/services/analytics/Analytics.h"

namespace vorlix {

std::string NumbersText(const NumbersValue& value) {
    struct Text {
        // Without its own overload a bool would be promoted to int and read "1" or "0". A type
        // added to NumbersValue needs an overload here as well.
        std::string operator()(bool flag) const { return flag ? "True" : "False"; }
        std::string operator()(int number) const { return std::to_string(number); }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const { return NumberText::Format(number); }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::chrono::system_clock::time_point time) const {
            return Analytics::Iso8601(time);
        }
    };
    return std::visit(Text{}, value);
}

void NumbersBase::OnCreated() {
    // A sink that overrides OnCreated has to call this version to keep its object across scene
    // loads.
    gameObject().setSurvivesSceneLoad(true);
}

}  // namespace vorlix
