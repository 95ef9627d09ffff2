/*
 * Converts the stored text on each call, giving false or zero for text that does not parse.
 */
#include "platform/services/remote/RemoteValue.h"

#include "platform/base/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

namespace vorlix {
namespace {

std::string_view Trimmed(const std::string& text) {
    std::string_view view(text);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) {
        view.remove_prefix(1);
    }
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) {
        view.remove_suffix(1);
    }
    return view;
}

// from_chars accepts no leading plus, so one is removed first. The end check refuses leftovers:
// "1.5" stops at the point and is not whole.
bool ParseWhole(std::string_view text, std::int64_t& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool RemoteValue::AsBool() const {
    std::string lower(Trimmed(mText));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true" || lower == "1" || lower == "yes" || lower == "on";
}

std::int64_t RemoteValue::AsLong() const {
    // Integers are tried first because a double has 53 bits of precision: 9007199254740993 read
    // through AsDouble would come back as 9007199254740992.
    const std::string_view text = Trimmed(mText);
    std::int64_t whole = 0;
    if (ParseWhole(text, whole)) {
        return whole;
    }
    const double number = AsDouble();
    // As a double this literal rounds up to 2^63, one past the largest int64, so the test has to
    // be >=; casting an out-of-range double is undefined.
    constexpr double LIMIT = 9223372036854775807.0;
    if (number >= LIMIT) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (number <= -LIMIT) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(number);
}

double RemoteValue::AsDouble() const {
    double number = 0.0;
    return NumberText::ParseDouble(mText, number) ? number : 0.0;
}

}  // namespace vorlix
