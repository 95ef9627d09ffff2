#include "server/Json.h"

namespace vorlix::server {

std::optional<nlohmann::json> Json::Parse(std::string_view text, const JsonLimits& limits,
                                          std::string& error) {
    std::string broken;
    const auto check = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
        using Event = nlohmann::json::parse_event_t;
        if ((event == Event::object_start || event == Event::array_start) &&
            static_cast<std::size_t>(depth) >= limits.maxDepth) {
            broken = "nested deeper than " + std::to_string(limits.maxDepth);
            return false;
        }
        if ((event == Event::key || event == Event::value) && value.is_string() &&
            value.get_ref<const std::string&>().size() > limits.maxString) {
            broken = "a string is longer than " + std::to_string(limits.maxString) + " bytes";
            return false;
        }
        return true;
    };
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end(), check, true, false);
    } catch (const nlohmann::json::exception&) {
        error = broken.empty() ? "the body is not valid JSON" : broken;
        return std::nullopt;
    }
    // A refused callback leaves a discarded value rather than throwing.
    if (!broken.empty() || parsed.is_discarded()) {
        error = broken.empty() ? "the body is not valid JSON" : broken;
        return std::nullopt;
    }
    return parsed;
}

}  // namespace vorlix::server
