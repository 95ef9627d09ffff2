#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/services/games/OnlineTransport.h"

namespace vorlix {

// Reading the server's answers, the same way in every part of the online services.
namespace OnlineAnswer {

// The answer's JSON; a discarded value when it is none.
nlohmann::json Body(const OnlineResponse& response);
// The server's error code ("link_code_invalid"); empty when it gave none.
std::string ErrorCode(const OnlineResponse& response);
// Why a request failed, for the log: "the server cannot be reached (...)" or "HTTP 409 conflict".
std::string Reason(const OnlineResponse& response);
// `object[key]` when it is an integer.
std::optional<std::int64_t> Integer(const nlohmann::json& object, const char* key);

}  // namespace OnlineAnswer

}  // namespace vorlix
