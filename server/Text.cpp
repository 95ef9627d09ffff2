/*
 * Accepts or refuses names without altering them. Display names are decoded code point by code
 * point and copied to UTF-16 for ICU's normalization check, while save names and tokens share one
 * plain ASCII test.
 */
#include "server/Text.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace vorlix::server {

bool Text::IsDisplayName(std::string_view name) {
    // A code point takes at most 4 bytes in UTF-8, so anything over 96 bytes is too long before
    // decoding starts.
    if (name.empty() || name.size() > 24 * 4) {
        return false;
    }
    std::u16string utf16;
    std::int32_t count = 0;
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(name.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // U8_NEXT yields a negative value for ill-formed bytes. Invisible format characters are
        // refused except the zero width joiner, which joined emoji need.
        if (c < 0 || u_iscntrl(c) || (u_charType(c) == U_FORMAT_CHAR && c != 0x200D)) {
            return false;
        }
        // Counts code points, not UTF-16 units: U+1F600 adds one here but two units below.
        ++count;
        if (c > 0xFFFF) {
            utf16 += static_cast<char16_t>(U16_LEAD(c));
            utf16 += static_cast<char16_t>(U16_TRAIL(c));
        } else {
            utf16 += static_cast<char16_t>(c);
        }
    }
    if (count < 1 || count > 24) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) {
        return false;
    }
    // "e" followed by U+0301 is refused, while the single U+00E9 passes.
    const UBool normal = unorm2_isNormalized(nfc, reinterpret_cast<const UChar*>(utf16.data()),
                                             static_cast<std::int32_t>(utf16.size()), &status);
    return U_SUCCESS(status) && normal;
}

bool Text::IsSaveName(std::string_view name) {
    return IsToken(name, 64);
}

bool Text::IsToken(std::string_view text, std::size_t maxLength) {
    if (text.empty() || text.size() > maxLength) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace vorlix::server
