#include "platform/text/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

namespace vorlix {
namespace {

bool IsScalable(FcPattern* font) {
    FcBool scalable = FcFalse;
    return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

bool Draws(FcPattern* font, std::uint32_t sample) {
    FcCharSet* charset = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, sample);
}

// The file of `font` when it is an outline font that draws `sample`.
std::optional<FontFile> Usable(FcPattern* font, std::uint32_t sample) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!IsScalable(font) || !Draws(font, sample) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
}

// Fontconfig's configuration and caches live until the process ends; handing them back
// then keeps leak checkers quiet about memory that was never lost.
FcConfig* Config() {
    static FcConfig* const config = [] {
        FcConfig* current = FcConfigGetCurrent();  // initialises fontconfig
        if (current != nullptr) {
            std::atexit([] { FcFini(); });
        }
        return current;
    }();
    return config;
}

}  // namespace

std::optional<FontFile> FontFinder::Find(std::string_view family, std::string_view language,
                                         int weight, std::uint32_t sample) {
    FcConfig* config = Config();
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!language.empty()) {
        FcPatternAddString(pattern, FC_LANG,
                           reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    // The best match is the first of the sorted list: most often it draws the sample, and
    // sorting every installed face (thousands with the CJK collections) costs milliseconds.
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        std::optional<FontFile> found = Usable(best, sample);
        FcPatternDestroy(best);
        if (found) {
            FcPatternDestroy(pattern);
            return found;
        }
    }
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    std::optional<FontFile> found;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && !found; ++i) {
        found = Usable(sorted->fonts[i], sample);
    }
    if (sorted != nullptr) {
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace vorlix
