#include "platform/services/games/OnlineAnswer.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vorlix::OnlineAnswer {

using nlohmann::json;

namespace {

// `digits` decimal digits at `at`, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The IMF-fixdate form of an HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT", which servers send;
// the day name is not checked against the date, as senders get it wrong.
std::optional<std::chrono::system_clock::time_point> HttpDate(std::string_view text) {
    static constexpr std::array<std::string_view, 7> DAYS{"Mon", "Tue", "Wed", "Thu",
                                                          "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 12> MONTHS{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT" ||
        std::find(DAYS.begin(), DAYS.end(), text.substr(0, 3)) == DAYS.end()) {
        return std::nullopt;
    }
    const auto month = std::find(MONTHS.begin(), MONTHS.end(), text.substr(8, 3));
    const std::optional<int> day = Digits(text, 5, 2);
    const std::optional<int> year = Digits(text, 12, 4);
    const std::optional<int> hour = Digits(text, 17, 2);
    const std::optional<int> minute = Digits(text, 20, 2);
    const std::optional<int> second = Digits(text, 23, 2);
    if (month == MONTHS.end() || !day || !year || !hour || !minute || !second || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{
        std::chrono::year(*year),
        std::chrono::month(static_cast<unsigned>(month - MONTHS.begin() + 1)),
        std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

}  // namespace

double RetryAfterSeconds(std::string_view value, std::chrono::system_clock::time_point now) {
    if (value.empty()) {
        return 0.0;
    }
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits only; so many of them that they overflow are far past the cap anyway.
        std::uint64_t seconds = 0;
        const bool fits =
            std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc();
        return fits ? std::min(static_cast<double>(seconds), MAX_RETRY_AFTER_SECONDS)
                    : MAX_RETRY_AFTER_SECONDS;
    }
    const std::optional<std::chrono::system_clock::time_point> at = HttpDate(value);
    if (!at || *at <= now) {
        return 0.0;
    }
    return std::min(std::chrono::duration<double>(*at - now).count(), MAX_RETRY_AFTER_SECONDS);
}

json Body(const OnlineResponse& response) {
    // Every document is parsed from a view of its text, as the JSON reader does: one parser in
    // the page's wasm, not one for views and another for strings.
    return json::parse(std::string_view(response.body), nullptr, false);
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
