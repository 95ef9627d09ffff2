#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace vorlix {

// The font files SdlFonts reads, each mapped into memory once and shared by every font opened
// from it. FreeType reads a face in small pieces as it needs them (a glyph's outline, a table):
// from a file each piece was a seek and a read into the kernel, tens of thousands of them for
// a screen of CJK text; from the mapping it is a copy, and only the pages read are loaded.
class SdlFontFiles {
public:
    SdlFontFiles() = default;
    // Unmaps the files: only once every font opened through Open is closed.
    ~SdlFontFiles();
    SdlFontFiles(const SdlFontFiles&) = delete;
    SdlFontFiles& operator=(const SdlFontFiles&) = delete;

    // A stream over the bytes of `path`, for TTF_OpenFontIndexRW to free with its font; null,
    // with SDL's error set, when the file cannot be read. A file that cannot be mapped is read
    // as a file.
    SDL_RWops* Open(const std::string& path);

private:
    struct Mapping {
        void* data = nullptr;
        std::size_t size = 0;
    };
    std::unordered_map<std::string, Mapping> mMapped;
};

}  // namespace vorlix
