// TextCase for the page: the browser's own case mapping by language (toLocaleUpperCase),
// which follows the same Unicode rules as ICU on the desktop.
#include "platform/text/TextCase.h"

#include <emscripten.h>

#include "platform/backends/web/TakenText.h"

// clang-format off
EM_JS(char*, VorlixMapCase, (const char* text, int length, const char* language, int upper), {
    const s = UTF8ToString(text, length);
    let tag = UTF8ToString(language).replace("_", "-");
    let mapped;
    try {
        mapped = upper ? (tag ? s.toLocaleUpperCase(tag) : s.toUpperCase())
                       : (tag ? s.toLocaleLowerCase(tag) : s.toLowerCase());
    } catch (e) {
        mapped = upper ? s.toUpperCase() : s.toLowerCase();
    }
    return Module.vorlixText(mapped);
});
// clang-format on

namespace vorlix {
namespace {


std::string Map(std::string_view utf8, std::string_view language, bool upper) {
    const std::string tag(language);
    return TakenText(
        VorlixMapCase(utf8.data(), static_cast<int>(utf8.size()), tag.c_str(), upper ? 1 : 0));
}

}  // namespace

std::string TextCase::Upper(std::string_view utf8, std::string_view language) {
    return Map(utf8, language, true);
}

std::string TextCase::Lower(std::string_view utf8, std::string_view language) {
    return Map(utf8, language, false);
}

}  // namespace vorlix
