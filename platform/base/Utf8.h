#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorlix {

// Reads one code point from `text` at `offset` and moves `offset` past it. A malformed or
// truncated sequence gives U+FFFD and skips one byte, so every byte is consumed once.
inline std::uint32_t DecodeUtf8(std::string_view text, std::size_t& offset) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(offset);
    constexpr std::uint32_t REPLACEMENT = 0xFFFD;
    int length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++offset;
        return REPLACEMENT;
    }
    if (offset + length > text.size()) {
        ++offset;
        return REPLACEMENT;
    }
    for (int i = 1; i < length; ++i) {
        const std::uint8_t next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return REPLACEMENT;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++offset;
        return REPLACEMENT;
    }
    offset += length;
    return code;
}

}  // namespace vorlix
