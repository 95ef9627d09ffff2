#include "platform/services/games/OnlineAnswer.h"

namespace vorlix::OnlineAnswer {

using nlohmann::json;

json Body(const OnlineResponse& response) {
    return json::parse(response.body, nullptr, false);
}

std::string ErrorCode(const OnlineResponse& response) {
    const json body = Body(response);
    return body.is_object() && body.contains("error") && body["error"].is_string()
               ? body["error"].get<std::string>()
               : std::string();
}

std::string Reason(const OnlineResponse& response) {
    if (!response.reached()) {
        return "the server cannot be reached (" + response.error + ")";
    }
    const std::string code = ErrorCode(response);
    return "HTTP " + std::to_string(response.status) + (code.empty() ? "" : " " + code);
}

std::optional<std::int64_t> Integer(const json& object, const char* key) {
    if (object.is_object() && object.contains(key) && object[key].is_number_integer()) {
        return object[key].get<std::int64_t>();
    }
    return std::nullopt;
}

}  // namespace vorlix::OnlineAnswer
