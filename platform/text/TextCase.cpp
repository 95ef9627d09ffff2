/*
 * Maps UTF-8 text to upper or lower case through ICU's UTF-16 strings, a whole string at a time,
 * so the length may change: German "ß" becomes "SS" in upper case.
 */
#include "platform/text/TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorlix {
namespace {

icu::Locale LocaleOf(std::string_view language) {
    // The view may lack a terminating null, which icu::Locale needs, hence the copy.
    return language.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(language).c_str());
}

std::string Map(std::string_view utf8, std::string_view language, bool upper) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const icu::Locale locale = LocaleOf(language);
    std::string out;
    (upper ? text.toUpper(locale) : text.toLower(locale)).toUTF8String(out);
    return out;
}

}  // namespace

std::string TextCase::Upper(std::string_view utf8, std::string_view language) {
    return Map(utf8, language, true);
}

std::string TextCase::Lower(std::string_view utf8, std::string_view language) {
    return Map(utf8, language, false);
}

}  // namespace vorlix
