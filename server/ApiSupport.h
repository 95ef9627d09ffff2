/*
 * Holds the state of one request and the inline helpers that the Api methods build their answers
 * and queries with. JsonResponse is the base that Error goes through, and WithRetryAfter adds its
 * header to a finished response. The parsers report bad or absent input through an empty value
 * instead of an exception, so callers must test for it.
 */
#pragma once

// What the API's source files share: the request context, answers and small parsers.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Api.h"

namespace vorlix::server {

struct Api::Context {
    // A reference, so the request must outlive the context.
    const HttpRequest& request;
    std::string path;
    std::string query;
    std::string address;
    TokenClaims claims;
    bool authenticated = false;
};

namespace api {

using nlohmann::json;

inline std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline HttpResponse JsonResponse(int status, const json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

inline HttpResponse Error(int status, std::string_view code, std::string_view message) {
    return JsonResponse(status, json{{"error", code}, {"message", message}});
}

// Rounds up and never goes below 1: 2.3 seconds gives 3, and 0 gives 1.
inline HttpResponse WithRetryAfter(HttpResponse response, double seconds) {
    response.headers.emplace_back("Retry-After",
                                  std::to_string(std::max<long long>(1, std::llround(std::ceil(seconds)))));
    return response;
}

// Empty segments vanish, so "/a//b/" gives "a" and "b". Percent escapes stay as they are.
inline std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at) {
            parts.emplace_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

inline std::optional<std::int64_t> ParseId(std::string_view text) {
    // Eighteen nines are still below the largest int64, so the loop cannot overflow.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The first match wins: "b" in "a=1&b=2&b=3" gives "2". A missing key and an empty value both give
// an empty string, and escapes are not decoded.
inline std::string QueryValue(std::string_view query, std::string_view key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        const std::size_t amp = query.find('&', at);
        const std::string_view pair =
            query.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
        const std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            return eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        at = amp + 1;
    }
    return "";
}

// Timestamps leave the database already in the API's form.
inline constexpr const char* ISO = "to_char(%s AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";

// The column is pasted into SQL unescaped, so it must be a name fixed in the code. A very long one
// would be cut at the buffer's end and give broken SQL.
inline std::string Iso(const char* column) {
    char text[160];
    std::snprintf(text, sizeof text, ISO, column);
    return text;
}

}  // namespace api
}  // namespace vorlix::server
