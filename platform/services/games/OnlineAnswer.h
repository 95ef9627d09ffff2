#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// A server asking for longer than this is believed only this far: a broken clock or a wrong
// header must not hold the player's proofs back for days.
inline constexpr double MAX_RETRY_AFTER_SECONDS = 3600.0;
// Seconds to wait from a Retry-After value: delta-seconds ("120") or an HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT", counted from `now`). 0 for a date gone by, an empty or
// unreadable value; at most MAX_RETRY_AFTER_SECONDS.
double RetryAfterSeconds(std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace OnlineAnswer

}  // namespace vorlix
