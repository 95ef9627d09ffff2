/*
 * Converts doubles to and from decimal text, with the classic locale set on each stream so that
 * the decimal point is always '.'. ParseDouble takes the whole trimmed text or refuses it, and
 * Format checks its own output by reading it back.
 */
#include "platform/base/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace vorlix {

bool NumberText::ParseDouble(std::string_view text, double& value) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return false;
    }
    // Only plain decimal notation: strtod alone would also take "inf", "nan" and "0x1p3".
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
            c != 'e' && c != 'E') {
            return false;
        }
    }
    // The classic locale, whatever the process's locale says the decimal point is.
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double parsed = 0.0;
    in >> parsed;
    // Requiring the end of input refuses leftovers, as in "1.5-2"; `value` stays untouched on
    // failure.
    if (in.fail() || !in.eof() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

std::string NumberText::Format(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Stops at the fewest digits that read back equal: 0.1 needs one, 1234.5 needs five ("1e+03"
    // comes first). Seventeen are enough for every finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        out.str("");
        out.precision(precision);
        out << value;
        double back = 0.0;
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        in >> back;
        if (back == value) {
            break;
        }
    }
    return out.str();
}

}  // namespace vorlix
