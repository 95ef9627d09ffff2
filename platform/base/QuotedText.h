#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Utf8.h"

namespace vorlix {

// Outside input as a one-line message shows it: in single quotes, control characters and
// bytes that are not UTF-8 written as \xHH, and cut after `maxShown` characters with "...".
inline std::string QuotedText(std::string_view text, std::size_t maxShown = 40) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string out = "'";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        if (shown == maxShown) {
            out += "...";
            break;
        }
        const std::size_t start = i;
        const std::uint32_t code = DecodeUtf8(text, i);
        const bool malformed = code == 0xFFFD && i - start == 1;
        if (malformed || code < 0x20 || code == 0x7F) {
            const auto byte = static_cast<unsigned char>(text[start]);
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        } else {
            out.append(text, start, i - start);
        }
    }
    return out + "'";
}

}  // namespace vorlix
