// FontFinder for the page: there is no fontconfig and no installed font, only the faces the
// data package carries (subset at build time to the characters the game shows), in /fonts.
#include "platform/text/FontFinder.h"

#include <filesystem>
#include <string>

namespace vorlix {
namespace {

constexpr const char* FONT_FOLDER = "/fonts/";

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
    const std::string base = FONT_FOLDER + FileFor(family, sample);
    // The desktop's fontconfig picks the bold face from 600 up, the regular one below.
    const std::string path = base + (weight >= 600 ? "-Bold.ttf" : "-Regular.ttf");
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        return FontFile{path, 0};
    }
    const std::string regular = base + "-Regular.ttf";
    if (std::filesystem::is_regular_file(regular, error)) {
        return FontFile{regular, 0};
    }
    return std::nullopt;
}

}  // namespace vorlix
