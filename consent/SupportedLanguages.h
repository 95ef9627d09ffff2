#pragma once

#include <array>
#include <string_view>

namespace vorlix {

// The languages the game is translated into; the names are the codes used everywhere
// (message file names, the stored preference, the current language).
enum class SupportedLanguages {
    en = 0,
    pt_BR = 1,
    zh = 2,
    nl = 3,
    fi = 4,
    fr = 5,
    de = 6,
    id = 7,
    it = 8,
    ja = 9,
    ko = 10,
    pt_PT = 11,
    es = 12,
    ru = 13,
    tr = 14,
    vi = 15,
    ar = 16,
    hi = 17,
    th = 18,
};

inline constexpr std::array<std::string_view, 19> SUPPORTED_LANGUAGE_NAMES = {
    "en", "pt_BR", "zh", "nl", "fi", "fr", "de", "id", "it", "ja",
    "ko", "pt_PT", "es", "ru", "tr", "vi", "ar", "hi", "th"};

constexpr std::string_view LanguageName(SupportedLanguages language) {
    const auto index = static_cast<std::size_t>(language);
    return index < SUPPORTED_LANGUAGE_NAMES.size() ? SUPPORTED_LANGUAGE_NAMES[index] : "";
}

}  // namespace vorlix
