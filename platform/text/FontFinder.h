#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

// A face inside a font file (a collection holds several).
struct FontFile {
    std::string path;
    int index = 0;
};

// Finds installed faces through fontconfig rather than fixed paths.
class FontFinder {
public:
    FontFinder() = delete;

    // Starts reading fontconfig's configuration and caches on a thread of their own, for a
    // session about to look faces up: the first Find then waits only for what is left. Once a
    // process; joined at exit.
    static void Prepare();

    // The installed face closest to `family` at `weight` (CSS scale, 400 regular, 700 bold)
    // for `language` (such as "ar" or "zh-cn") that draws `sample`: the family's own face
    // when it has the character, otherwise the best other installed face that has it.
    // Nothing when no installed scalable face draws it.
    static std::optional<FontFile> Find(std::string_view family, std::string_view language,
                                        int weight, std::uint32_t sample);
};

}  // namespace vorlix
