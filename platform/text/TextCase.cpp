#include "platform/text/TextCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorlix {
namespace {

icu::Locale LocaleOf(std::string_view language) {
    return language.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(language).c_str());
}

}  // namespace

std::string TextCase::Upper(std::string_view utf8, std::string_view language) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string out;
    text.toUpper(LocaleOf(language)).toUTF8String(out);
    return out;
}

std::string TextCase::Lower(std::string_view utf8, std::string_view language) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string out;
    text.toLower(LocaleOf(language)).toUTF8String(out);
    return out;
}

}  // namespace vorlix
