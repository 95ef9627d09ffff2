#include "server/Json.h"

#include "platform/base/JsonReader.h"

namespace vorlix::server {

std::optional<nlohmann::json> Json::Parse(std::string_view text, const JsonLimits& limits,
                                          std::string& error) {
    JsonReader::Limits held;
    held.maxDepth = static_cast<int>(limits.maxDepth);
    held.maxString = limits.maxString;
    std::optional<nlohmann::json> parsed = JsonReader::Parse(text, error, held);
    // The limits' own reasons tell a client what to change; a parse error's detail does not.
    if (!parsed && error.rfind("nested deeper", 0) != 0 && error.rfind("a string is", 0) != 0) {
        error = "the body is not valid JSON";
    }
    return parsed;
}

}  // namespace vorlix::server
