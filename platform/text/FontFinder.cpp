#include "platform/text/FontFinder.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"

namespace vorlix {
namespace {

// Fontconfig, opened by the first search for a font (a run of a script the game's own faces
// do not draw): a session in Latin script never loads it, nor reads its configuration.
struct Fontconfig {
    static constexpr const char* LIBRARY = "libfontconfig.so.1";

    FcConfig* (*configGetCurrent)() = nullptr;
    void (*fini)() = nullptr;
    FcPattern* (*patternCreate)() = nullptr;
    void (*patternDestroy)(FcPattern*) = nullptr;
    FcBool (*patternAddString)(FcPattern*, const char*, const FcChar8*) = nullptr;
    FcBool (*patternAddInteger)(FcPattern*, const char*, int) = nullptr;
    FcBool (*patternAddBool)(FcPattern*, const char*, FcBool) = nullptr;
    FcResult (*patternGetString)(const FcPattern*, const char*, int, FcChar8**) = nullptr;
    FcResult (*patternGetInteger)(const FcPattern*, const char*, int, int*) = nullptr;
    FcResult (*patternGetBool)(const FcPattern*, const char*, int, FcBool*) = nullptr;
    FcResult (*patternGetCharSet)(const FcPattern*, const char*, int, FcCharSet**) = nullptr;
    FcBool (*charSetHasChar)(const FcCharSet*, FcChar32) = nullptr;
    FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind) = nullptr;
    void (*defaultSubstitute)(FcPattern*) = nullptr;
    FcPattern* (*fontMatch)(FcConfig*, FcPattern*, FcResult*) = nullptr;
    FcFontSet* (*fontSort)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*) = nullptr;
    void (*fontSetDestroy)(FcFontSet*) = nullptr;
    int (*weightFromOpenType)(int) = nullptr;
    // Its configuration and caches, loaded by the first call for the rest of the process.
    FcConfig* config = nullptr;

    // Null when the library is missing or not fontconfig, said in the log once: then no
    // font is found for another script, and its text is drawn in the game's own faces.
    static const Fontconfig* Get() {
        static std::once_flag opened;
        static std::unique_ptr<Fontconfig> library;
        std::call_once(opened, [] {
            std::string error;
            library = Open(error);
            if (!library) {
                Log::Warning("Text: no fonts of other scripts this session: " + error);
            }
        });
        return library.get();
    }

    static std::unique_ptr<Fontconfig> Open(std::string& error) {
        SharedLibrary shared = SharedLibrary::Open(LIBRARY, error);
        auto f = std::make_unique<Fontconfig>();
        std::string missing;
        const bool found =
            shared.isOpen() && shared.Find("FcConfigGetCurrent", f->configGetCurrent, missing) &&
            shared.Find("FcFini", f->fini, missing) &&
            shared.Find("FcPatternCreate", f->patternCreate, missing) &&
            shared.Find("FcPatternDestroy", f->patternDestroy, missing) &&
            shared.Find("FcPatternAddString", f->patternAddString, missing) &&
            shared.Find("FcPatternAddInteger", f->patternAddInteger, missing) &&
            shared.Find("FcPatternAddBool", f->patternAddBool, missing) &&
            shared.Find("FcPatternGetString", f->patternGetString, missing) &&
            shared.Find("FcPatternGetInteger", f->patternGetInteger, missing) &&
            shared.Find("FcPatternGetBool", f->patternGetBool, missing) &&
            shared.Find("FcPatternGetCharSet", f->patternGetCharSet, missing) &&
            shared.Find("FcCharSetHasChar", f->charSetHasChar, missing) &&
            shared.Find("FcConfigSubstitute", f->configSubstitute, missing) &&
            shared.Find("FcDefaultSubstitute", f->defaultSubstitute, missing) &&
            shared.Find("FcFontMatch", f->fontMatch, missing) &&
            shared.Find("FcFontSort", f->fontSort, missing) &&
            shared.Find("FcFontSetDestroy", f->fontSetDestroy, missing) &&
            shared.Find("FcWeightFromOpenType", f->weightFromOpenType, missing);
        if (!shared.isOpen()) {
            return nullptr;
        }
        if (!found) {
            error = std::string(LIBRARY) + " is not usable (is it fontconfig?): " + missing;
            return nullptr;
        }
        f->config = f->configGetCurrent();
        if (f->config == nullptr) {
            error = "fontconfig cannot load its configuration";
            return nullptr;
        }
        // Handing its configuration and caches back at exit keeps leak checkers quiet about
        // memory that was never lost; the library stays for that, and for its caches.
        static void (*finish)() = f->fini;
        std::atexit([] { finish(); });
        shared.KeepForProcess();
        return f;
    }
};

bool IsScalable(const Fontconfig& fc, FcPattern* font) {
    FcBool scalable = FcFalse;
    return fc.patternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

bool Draws(const Fontconfig& fc, FcPattern* font, std::uint32_t sample) {
    FcCharSet* charset = nullptr;
    return fc.patternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
           fc.charSetHasChar(charset, sample);
}

// The file of `font` when it is an outline font that draws `sample`.
std::optional<FontFile> Usable(const Fontconfig& fc, FcPattern* font, std::uint32_t sample) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!IsScalable(fc, font) || !Draws(fc, font, sample) ||
        fc.patternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    fc.patternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
}

}  // namespace

void FontFinder::Prepare() {
    static std::once_flag started;
    std::call_once(started, [] {
        // Made before the thread starts, so ended after fontconfig's own exit hook (which the
        // thread adds): the process never ends with the configuration half read.
        static struct Reader {
            std::thread thread;
            ~Reader() {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        } reader;
        reader.thread = std::thread([] { Fontconfig::Get(); });
    });
}

std::optional<FontFile> FontFinder::Find(std::string_view family, std::string_view language,
                                         int weight, std::uint32_t sample) {
    const Fontconfig* library = Fontconfig::Get();
    if (library == nullptr) {
        return std::nullopt;
    }
    const Fontconfig& fc = *library;
    FcConfig* config = fc.config;
    FcPattern* pattern = fc.patternCreate();
    if (!family.empty()) {
        fc.patternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    }
    fc.patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!language.empty()) {
        fc.patternAddString(pattern, FC_LANG,
                           reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
    }
    fc.patternAddInteger(pattern, FC_WEIGHT, fc.weightFromOpenType(weight));
    fc.patternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    fc.patternAddBool(pattern, FC_SCALABLE, FcTrue);
    fc.configSubstitute(config, pattern, FcMatchPattern);
    fc.defaultSubstitute(pattern);

    // The best match is the first of the sorted list: most often it draws the sample, and
    // sorting every installed face (thousands with the CJK collections) costs milliseconds.
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = fc.fontMatch(config, pattern, &result)) {
        std::optional<FontFile> found = Usable(fc, best, sample);
        fc.patternDestroy(best);
        if (found) {
            fc.patternDestroy(pattern);
            return found;
        }
    }
    FcFontSet* sorted = fc.fontSort(config, pattern, FcFalse, nullptr, &result);
    std::optional<FontFile> found;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && !found; ++i) {
        found = Usable(fc, sorted->fonts[i], sample);
    }
    if (sorted != nullptr) {
        fc.fontSetDestroy(sorted);
    }
    fc.patternDestroy(pattern);
    return found;
}

}  // namespace vorlix
