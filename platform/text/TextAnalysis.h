#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorlix {

// A stretch of a paragraph in one script and at one bidirectional embedding level, in
// logical order. Offsets are bytes of the UTF-8 paragraph.
struct TextItem {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint8_t level = 0;  // odd: right to left
    char script[4] = {'Z', 'y', 'y', 'y'};  // ISO 15924 tag: "Latn", "Arab", "Deva", ...

    bool rightToLeft() const { return (level & 1) != 0; }
    std::string_view scriptTag() const { return {script, 4}; }
};

// Whether the face chosen for `script` draws `codePoint`: lets punctuation and digits that
// belong to no script stay with their neighbours only where those neighbours' faces have
// them.
using ScriptCoverage = bool (*)(void* context, std::string_view script, bool rightToLeft,
                                std::uint32_t codePoint);

// What a line of text needs from Unicode before it can be shaped: its items (script and
// direction runs), where it may break, and the visual order of its runs. Works on one
// paragraph (no line feeds) at a time; malformed UTF-8 reads as U+FFFD, one byte each.
class TextAnalysis {
public:
    TextAnalysis() = delete;

    // Splits `paragraph` into items and tells whether its base direction is right to left
    // (from its first strong character). Characters of no script (spaces, digits,
    // punctuation) join the item before them at the same level, else the one after, as
    // long as `coverage` (when given) says that item's face draws them; otherwise Latin.
    // Japanese kana and the Han characters around them form one "Kana" item.
    static bool Itemize(std::string_view paragraph, std::vector<TextItem>& out,
                        ScriptCoverage coverage = nullptr, void* context = nullptr);

    // Byte offsets at which a new line may start, ascending, after 0 and ending with the
    // paragraph's size: between words, between the words of Thai (which has no spaces) and
    // between Chinese characters, following the Unicode line-breaking rules; Japanese
    // between phrases; Korean between words only.
    static void LineBreaks(std::string_view paragraph, std::vector<std::uint32_t>& out);

    // For runs at `levels` in logical order, the logical index of each run from left to
    // right on screen.
    static void VisualOrder(const std::vector<std::uint8_t>& levels, std::vector<int>& out);
};

}  // namespace vorlix
