#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlix {

// Parses JSON that comes from outside the game. Nesting is limited: a document nested tens of
// thousands deep parses without harm but overflows the stack when it is later written out or
// walked, and no document of the game's needs more than a few levels.
class JsonReader {
public:
    static constexpr int MAX_DEPTH = 64;

    // A reader of untrusted requests may hold documents tighter still.
    struct Limits {
        int maxDepth = MAX_DEPTH;
        std::size_t maxString = std::numeric_limits<std::size_t>::max();  // bytes, keys too
    };

    JsonReader() = delete;

    // The document in `text`; nothing, with the reason in `error`, when it is not JSON or
    // breaks a limit.
    static std::optional<nlohmann::json> Parse(std::string_view text, std::string& error,
                                               const Limits& limits);
    static std::optional<nlohmann::json> Parse(std::string_view text, std::string& error);
};

}  // namespace vorlix
