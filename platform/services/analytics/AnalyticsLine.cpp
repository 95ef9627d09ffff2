/*
 * Writes one record as a single line of JSON by appending to the caller's string. Write lays out
 * the fixed keys and resolves repeated parameter names, AppendValue picks the form by the
 * variant's type, and AppendString quotes and escapes. The JSON library is used only for doubles
 * and for text that is not valid UTF-8, which keeps the usual event free of temporary strings.
 */
#include "platform/services/analytics/AnalyticsLine.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/base/Utf8.h"

namespace vorlix {
namespace {

constexpr std::uint32_t REPLACEMENT = 0xFFFD;

bool IsUtf8(std::string_view text) {
    // DecodeUtf8 advances i itself, so the loop has no step of its own and the distance moved
    // tells how many bytes were read.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        // U+FFFD itself is three bytes; a malformed byte gives it for one.
        if (DecodeUtf8(text, i) == REPLACEMENT && i - at != 3) {
            return false;
        }
    }
    return true;
}

void AppendString(std::string_view text, std::string& out) {
    if (!IsUtf8(text)) {
        // The library's default error handler throws on malformed UTF-8, hence the replacing one.
        // Its dump brings its own quotes, so this path returns before any are added.
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Unsigned, because a byte of a multi-byte character can be negative as a char and would
        // then pass for a control character below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendValue(const AnalyticsValue& value, std::string& out) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out
        // of room and its error is not checked.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, *whole);
        out.append(digits, result.ptr);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        AppendString(*text, out);
    } else {
        // The library's own shortest form of a double (and null for one that is not finite).
        out += nlohmann::json(std::get<double>(value)).dump();
    }
}

}  // namespace

void AnalyticsLine::Write(const AnalyticsRecord& record, std::string& out) {
    out.clear();
    out += "{\"time\":";
    AppendString(record.time, out);
    out += ",\"event\":";
    AppendString(record.event, out);
    out += ",\"params\":{";
    // In the order given; a name given twice keeps its first place and its last value, as an
    // ordered JSON object does.
    bool first = true;
    // Scans the list instead of building a set of names, which would allocate. With a=1, b=2, a=3,
    // index 0 finds its last value at index 2 and index 2 is skipped as a repeat, giving
    // {"a":3,"b":2}.
    for (std::size_t i = 0; i < record.params.size(); ++i) {
        const std::string& name = record.params[i].first;
        bool earlier = false;
        for (std::size_t j = 0; j < i && !earlier; ++j) {
            earlier = record.params[j].first == name;
        }
        if (earlier) {
            continue;
        }
        std::size_t last = i;
        for (std::size_t j = i + 1; j < record.params.size(); ++j) {
            if (record.params[j].first == name) {
                last = j;
            }
        }
        if (!first) {
            out += ',';
        }
        // Cleared only when a parameter is really written, so a skipped repeat leaves no stray
        // comma.
        first = false;
        AppendString(name, out);
        out += ':';
        AppendValue(record.params[last].second, out);
    }
    out += "}}\n";
}

}  // namespace vorlix
