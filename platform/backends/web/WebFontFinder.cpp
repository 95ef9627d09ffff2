// FontFinder for the page: there is no fontconfig and no installed font, only the faces the
// page carries (subset at build time to the characters the game shows), in /fonts: Latin in the
// data package, the player's own script's faces with the first load, and any other fetched
// from beside the page the first time a text needs it.
#include "platform/text/FontFinder.h"

#include <emscripten.h>

#include <filesystem>
#include <string>

// Fetches fonts/NAME into /fonts/NAME, once; 1 when it is there. Synchronous: the face is
// needed by the layout under way, and this happens once per face, when the language changes.
// clang-format off
EM_JS(int, VorlixFetchFace, (const char* name), {
    const file = UTF8ToString(name);
    const tried = Module.vorlixFacesTried || (Module.vorlixFacesTried = {});
    if (file in tried) return tried[file];
    tried[file] = 0;
    try {
        const request = new XMLHttpRequest();
        request.open("GET", "fonts/" + file, false);
        request.overrideMimeType("text/plain; charset=x-user-defined");
        request.send(null);
        if (request.status !== 200) return 0;
        const text = request.responseText;
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
        try { FS.mkdir("/fonts"); } catch (e) {}
        FS.writeFile("/fonts/" + file, bytes);
        tried[file] = 1;
    } catch (e) {
        console.warn("vorlix: the face " + file + " could not be fetched", e);
    }
    return tried[file];
});
// clang-format on

namespace vorlix {
namespace {

constexpr const char* FONT_FOLDER = "/fonts/";

bool Present(const std::string& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(FONT_FOLDER + file, error) ||
           VorlixFetchFace(file.c_str()) == 1;
}

// The packaged face's file name (without weight) for a family; empty when none is packaged.
std::string FileFor(std::string_view family, std::uint32_t sample) {
    if (family == "Noto Sans Arabic") return "NotoSansArabic";
    if (family == "Noto Sans Devanagari") return "NotoSansDevanagari";
    if (family == "Noto Sans Thai") return "NotoSansThai";
    if (family == "Noto Sans CJK JP") return "NotoSansCJKJP";
    if (family == "Noto Sans CJK KR") return "NotoSansCJKKR";
    if (family == "Noto Sans CJK SC") return "NotoSansCJKSC";
    if (family == "Noto Sans") return "NotoSans";
    // Any face that draws the sample: by its block.
    if (sample >= 0x0600 && sample <= 0x08FF) return "NotoSansArabic";
    if (sample >= 0x0900 && sample <= 0x097F) return "NotoSansDevanagari";
    if (sample >= 0x0E00 && sample <= 0x0E7F) return "NotoSansThai";
    if ((sample >= 0x1100 && sample <= 0x11FF) || (sample >= 0xAC00 && sample <= 0xD7AF)) {
        return "NotoSansCJKKR";
    }
    if (sample >= 0x3040 && sample <= 0x30FF) return "NotoSansCJKJP";
    if (sample >= 0x2E80 && sample <= 0x9FFF) return "NotoSansCJKSC";
    return "NotoSans";
}

}  // namespace

std::optional<FontFile> FontFinder::Find(std::string_view family, std::string_view /*language*/,
                                         int weight, std::uint32_t sample) {
    const std::string base = FileFor(family, sample);
    // The desktop's fontconfig picks the bold face from 600 up, the regular one below.
    const std::string file = base + (weight >= 600 ? "-Bold.ttf" : "-Regular.ttf");
    if (Present(file)) {
        return FontFile{FONT_FOLDER + file, 0};
    }
    const std::string regular = base + "-Regular.ttf";
    if (Present(regular)) {
        return FontFile{FONT_FOLDER + regular, 0};
    }
    return std::nullopt;
}

}  // namespace vorlix
