#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlix::server {

// JSON from clients, parsed under tighter limits than the game's own outside documents: nesting
// depth and the length of any one string (keys included), refused before they cost memory.
struct JsonLimits {
    std::size_t maxDepth = 16;
    std::size_t maxString = 90'000;
};

class Json {
public:
    Json() = delete;

    // Nothing and a one-line reason when the text is not JSON or breaks a limit.
    static std::optional<nlohmann::json> Parse(std::string_view text, const JsonLimits& limits,
                                               std::string& error);
};

}  // namespace vorlix::server
