// TextAnalysis for the page: the same answers as the desktop's ICU version for the scripts
// the game ships, from small tables and the browser's own word segmenter (Thai), so the page
// carries no ICU data.
#include "platform/text/TextAnalysis.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Utf8.h"
#include "platform/text/ItemRuns.h"

// Word boundaries of `text` (UTF-8, `length` bytes) from the browser's segmenter, as UTF-8
// byte offsets written to `out` (at most `capacity`); how many were written.
// clang-format off
EM_JS(int, VorlixWordBoundaries, (const char* text, int length, std::uint32_t* out, int capacity), {
    if (typeof Intl === "undefined" || !Intl.Segmenter) return 0;
    const s = UTF8ToString(text, length);
    const seg = new Intl.Segmenter("th", {granularity: "word"});
    let count = 0;
    let bytes = 0;
    let last = 0;
    for (const part of seg.segment(s)) {
        // The segmenter counts in UTF-16 units and the caller needs UTF-8 bytes, so the length of
        // each passed piece is added up. A Thai letter is one unit but three bytes: a word
        // starting at index 4 after four letters is at byte 12.
        bytes += lengthBytesUTF8(s.substring(last, part.index));
        last = part.index;
        // The start of the text is no boundary worth reporting. `out` is a byte address, and the
        // shift turns it into an index of 32-bit cells.
        if (part.index > 0 && count < capacity) HEAPU32[(out >> 2) + count++] = bytes;
    }
    return count;
});
// clang-format on

namespace vorlix {
namespace {

// Common and Inherited say nothing about the script of a run; IsNoScript groups them, and they
// never decide a paragraph's direction.
enum class Script : std::uint8_t {
    Common, Inherited, Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai, Hangul,
    Hiragana, Katakana, Han,
};

// Both ends belong to the range.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
    Script script;
};

// Ascending; what is not listed is Common (spaces, digits, punctuation, symbols).
constexpr Range RANGES[] = {
    {0x0041, 0x005A, Script::Latin}, {0x0061, 0x007A, Script::Latin},
    {0x00AA, 0x00AA, Script::Latin}, {0x00BA, 0x00BA, Script::Latin},
    {0x00C0, 0x00D6, Script::Latin}, {0x00D8, 0x00F6, Script::Latin},
    {0x00F8, 0x02AF, Script::Latin}, {0x0300, 0x036F, Script::Inherited},
    {0x0370, 0x0373, Script::Greek}, {0x0375, 0x03FF, Script::Greek},
    {0x0400, 0x052F, Script::Cyrillic}, {0x0591, 0x05F4, Script::Hebrew},
    {0x0600, 0x0604, Script::Arabic}, {0x0606, 0x060B, Script::Arabic},
    {0x060D, 0x061A, Script::Arabic}, {0x061C, 0x061E, Script::Arabic},
    {0x0620, 0x063F, Script::Arabic}, {0x0641, 0x064A, Script::Arabic},
    {0x064B, 0x0655, Script::Inherited}, {0x0656, 0x066F, Script::Arabic},
    {0x0670, 0x0670, Script::Inherited}, {0x0671, 0x06DC, Script::Arabic},
    {0x06DE, 0x06FF, Script::Arabic}, {0x0750, 0x077F, Script::Arabic},
    {0x08A0, 0x08FF, Script::Arabic}, {0x0900, 0x0950, Script::Devanagari},
    {0x0951, 0x0954, Script::Inherited}, {0x0955, 0x0963, Script::Devanagari},
    {0x0966, 0x097F, Script::Devanagari}, {0x0E01, 0x0E3A, Script::Thai},
    {0x0E40, 0x0E5B, Script::Thai}, {0x1100, 0x11FF, Script::Hangul},
    {0x1AB0, 0x1AFF, Script::Inherited}, {0x1DC0, 0x1DFF, Script::Inherited},
    {0x1E00, 0x1EFF, Script::Latin}, {0x1F00, 0x1FFF, Script::Greek},
    {0x200C, 0x200D, Script::Inherited}, {0x20D0, 0x20FF, Script::Inherited},
    {0x2C60, 0x2C7F, Script::Latin}, {0x2E80, 0x2FDF, Script::Han},
    {0x3005, 0x3005, Script::Han}, {0x3007, 0x3007, Script::Han},
    {0x3021, 0x3029, Script::Han}, {0x3038, 0x303B, Script::Han},
    {0x3041, 0x3096, Script::Hiragana}, {0x3099, 0x309A, Script::Inherited},
    {0x309D, 0x309F, Script::Hiragana}, {0x30A1, 0x30FA, Script::Katakana},
    {0x30FD, 0x30FF, Script::Katakana}, {0x3131, 0x318E, Script::Hangul},
    {0x31F0, 0x31FF, Script::Katakana}, {0x3400, 0x4DBF, Script::Han},
    {0x4E00, 0x9FFF, Script::Han}, {0xA720, 0xA7FF, Script::Latin},
    {0xA960, 0xA97F, Script::Hangul}, {0xAC00, 0xD7FB, Script::Hangul},
    {0xF900, 0xFAFF, Script::Han}, {0xFB1D, 0xFB4F, Script::Hebrew},
    {0xFB50, 0xFDFF, Script::Arabic}, {0xFE00, 0xFE0F, Script::Inherited},
    {0xFE20, 0xFE2F, Script::Inherited}, {0xFE70, 0xFEFC, Script::Arabic},
    {0xFF21, 0xFF3A, Script::Latin}, {0xFF41, 0xFF5A, Script::Latin},
    {0xFF66, 0xFF9D, Script::Katakana}, {0xFFA0, 0xFFDC, Script::Hangul},
    {0x20000, 0x3134F, Script::Han},
};

// Finds the first range that starts after `cp` and steps back to the one before, which needs the
// table sorted and free of overlaps. For 0x00D7 that is 0x00C0 to 0x00D6, which ends too early, so
// the answer is Common.
Script ScriptOf(std::uint32_t cp) {
    const auto* end = std::end(RANGES);
    const auto* at = std::upper_bound(std::begin(RANGES), end, cp,
                                      [](std::uint32_t c, const Range& r) { return c < r.first; });
    if (at == std::begin(RANGES)) {
        return Script::Common;
    }
    --at;
    return cp <= at->last ? at->script : Script::Common;
}

// Latin, Common and Inherited all end in the default, so a run with no script of its own is tagged
// as Latin.
const char* TagOf(Script script) {
    switch (script) {
        case Script::Greek: return "Grek";
        case Script::Cyrillic: return "Cyrl";
        case Script::Hebrew: return "Hebr";
        case Script::Arabic: return "Arab";
        case Script::Devanagari: return "Deva";
        case Script::Thai: return "Thai";
        case Script::Hangul: return "Hang";
        case Script::Hiragana: return "Hira";
        case Script::Katakana: return "Kana";
        case Script::Han: return "Hani";
        default: return "Latn";
    }
}

bool IsKana(Script s) { return s == Script::Hiragana || s == Script::Katakana; }
// Hangul is left out on purpose of the rules below: two Hangul syllables in a row get no line
// break between them, while Han and kana do.
bool IsCjk(Script s) { return s == Script::Han || IsKana(s); }
bool IsNoScript(Script s) { return s == Script::Common || s == Script::Inherited; }
// The Arabic-Indic digits (0x0660 and 0x06F0 onwards) lie inside Arabic ranges of the table, so
// their script alone does not show that they are digits.
bool IsDigit(std::uint32_t cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 0x0660 && cp <= 0x0669) ||
           (cp >= 0x06F0 && cp <= 0x06F9) || (cp >= 0xFF10 && cp <= 0xFF19);
}
bool IsRtl(Script s) { return s == Script::Arabic || s == Script::Hebrew; }
bool IsSpace(std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// Characters a line may not start with, and ones it may not end with (CJK punctuation).
bool NoBreakBefore(std::uint32_t cp) {
    // Beside punctuation the list holds the long vowel mark (0x30FC) and the small tsu (0x3063,
    // 0x30C3), which belong to the kana before them.
    static constexpr std::uint32_t CLOSING[] = {
        0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0x300D, 0x300F,
        0xFF09, 0x3011, 0x30FC, 0x2026, 0x30FB, 0x3009, 0x300B, 0x3015, 0xFF3D, 0xFF5D,
        ')', ']', '}', '.', ',', ':', ';', '!', '?', 0x201D, 0x2019, 0x3063, 0x30C3};
    return std::find(std::begin(CLOSING), std::end(CLOSING), cp) != std::end(CLOSING);
}
bool NoBreakAfter(std::uint32_t cp) {
    static constexpr std::uint32_t OPENING[] = {0x300C, 0x300E, 0xFF08, 0x3010, 0x3008,
                                                0x300A, 0x3014, 0xFF3B, 0xFF5B, '(', '[',
                                                '{', 0x201C, 0x2018};
    return std::find(std::begin(OPENING), std::end(OPENING), cp) != std::end(OPENING);
}

// A text as code points with the byte position of each. The extra last offset lets code point i
// end at byteOffsets[i + 1] without a special case: "aé" gives the offsets 0, 1, 3.
struct Decoded {
    std::vector<std::uint32_t> codePoints;
    std::vector<std::uint32_t> byteOffsets;  // one per code point, then the size

    void Read(std::string_view text) {
        codePoints.clear();
        byteOffsets.clear();
        std::size_t offset = 0;
        while (offset < text.size()) {
            byteOffsets.push_back(static_cast<std::uint32_t>(offset));
            // DecodeUtf8 moves `offset` past the character it read; the loop ends only because of
            // that.
            codePoints.push_back(DecodeUtf8(text, offset));
        }
        byteOffsets.push_back(static_cast<std::uint32_t>(text.size()));
    }
};


}  // namespace

// Splits a paragraph into items in three steps: a script for each code point, a direction level
// for each, then JoinItems with both. The result tells whether the paragraph runs right to left,
// which its first character with a script of its own decides. An empty paragraph gives no items
// and false.
bool TextAnalysis::Itemize(std::string_view paragraph, std::vector<TextItem>& out,
                           ScriptCoverage coverage, void* context) {
    out.clear();
    Decoded d;
    d.Read(paragraph);
    const std::size_t count = d.codePoints.size();
    if (count == 0) {
        return false;
    }
    std::vector<Script> scripts(count);
    bool hasKana = false;
    bool hasRtl = false;
    bool rightToLeft = false;
    bool strongSeen = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cp = d.codePoints[i];
        scripts[i] = ScriptOf(cp);
        hasKana = hasKana || IsKana(scripts[i]);
        hasRtl = hasRtl || IsRtl(scripts[i]);
        if (!strongSeen && !IsNoScript(scripts[i])) {
            strongSeen = true;
            rightToLeft = IsRtl(scripts[i]);
        }
    }

    // Levels: the bidirectional rules as the shipped texts need them. Right-to-left letters
    // are odd; in a right-to-left paragraph, left-to-right letters and digits sit one above;
    // neutrals take the level of the strong neighbours they stand between, else the
    // paragraph's.
    const std::uint8_t base = rightToLeft ? 1 : 0;
    // Without right-to-left characters the base is 0 and these levels are already final, so the
    // costlier pass below is skipped.
    std::vector<std::uint8_t> levels(count, base);
    if (hasRtl) {
        std::vector<int> strong(count, -1);  // -1 neutral, else the level it asks for
        for (std::size_t i = 0; i < count; ++i) {
            const Script s = scripts[i];
            // Arabic-Indic digits fail this test in spite of their script and take the next
            // branch, which gives them 2 in a right-to-left paragraph, so that they read left to
            // right like other numbers.
            if (IsRtl(s) && !IsDigit(d.codePoints[i])) {
                strong[i] = 1;
            } else if (!IsNoScript(s)) {
                strong[i] = rightToLeft ? 2 : 0;
            } else if (IsDigit(d.codePoints[i])) {
                strong[i] = rightToLeft ? 2 : -2;  // a number takes its neighbours' side
            }
        }
        // Looks up neighbours in `strong`, which no longer changes, and writes to `levels`, so the
        // result for one neutral cannot influence the next.
        for (std::size_t i = 0; i < count; ++i) {
            if (strong[i] >= 0) {
                levels[i] = static_cast<std::uint8_t>(strong[i]);
                continue;
            }
            int before = -1;
            for (std::size_t j = i; j-- > 0;) {
                if (strong[j] >= 0) { before = strong[j]; break; }
            }
            int after = -1;
            for (std::size_t j = i + 1; j < count; ++j) {
                if (strong[j] >= 0) { after = strong[j]; break; }
            }
            if (strong[i] == -2) {
                levels[i] = before == 1 ? 2 : base;  // digits after Arabic in a Latin line
            } else if (before >= 0 && before == after) {
                // In a Latin line, a space between two Arabic words has 1 on both sides and gets
                // 1, which keeps the phrase together; a space between a Latin and an Arabic word
                // sees 0 and 1 and gets the base.
                levels[i] = static_cast<std::uint8_t>(before);
            } else {
                levels[i] = base;
            }
        }
        // An inherited mark stays with its base.
        for (std::size_t i = 1; i < count; ++i) {
            // Going forwards lets several marks in a row all take the level of the letter before
            // them. A mark at the very start has no letter and keeps its own.
            if (scripts[i] == Script::Inherited) {
                levels[i] = levels[i - 1];
            }
        }
    }

    const auto tagOf = [hasKana](Script script, TextItem& item) {
        // A single kana anywhere in the paragraph makes its Han characters "Kana" too, so Japanese
        // text is not divided between two tags; without kana they are "Hani". Four bytes are
        // copied, with no terminating zero.
        const char* tag = IsCjk(script) ? (hasKana ? "Kana" : "Hani") : TagOf(script);
        std::memcpy(item.script, tag, 4);
    };
    JoinItems(
        d.codePoints, d.byteOffsets, levels, scripts, IsNoScript,
        [](Script script) { return script == Script::Inherited; }, tagOf, coverage, context, out);
    return rightToLeft;
}

// Writes the byte offsets where a line may end, ascending, and the paragraph's size last, even for
// an empty text. Each position between two code points is judged by the characters on either side,
// and the first branch that fits decides.
void TextAnalysis::LineBreaks(std::string_view paragraph, std::vector<std::uint32_t>& out) {
    out.clear();
    Decoded d;
    d.Read(paragraph);
    const auto size = static_cast<std::uint32_t>(paragraph.size());
    const std::size_t count = d.codePoints.size();
    bool hasThai = false;
    for (const std::uint32_t cp : d.codePoints) {
        hasThai = hasThai || ScriptOf(cp) == Script::Thai;
    }
    std::vector<std::uint32_t> words;
    if (hasThai) {
        // There can be no more boundaries than code points, so this buffer is large enough; it is
        // then cut to the number written. Without a segmenter that is 0, and Thai text gets no
        // breaks inside its runs.
        words.resize(count + 1);
        words.resize(static_cast<std::size_t>(VorlixWordBoundaries(
            paragraph.data(), static_cast<int>(paragraph.size()), words.data(),
            static_cast<int>(words.size()))));
    }
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t prev = d.codePoints[i - 1];
        const std::uint32_t cp = d.codePoints[i];
        const Script ps = ScriptOf(prev);
        const Script cs = ScriptOf(cp);
        bool allowed = false;
        if (IsSpace(prev) && !IsSpace(cp)) {
            // The break comes after the whole run of spaces: "a  b" can break only at offset 3,
            // before the b.
            allowed = true;
        } else if (IsSpace(cp) || cs == Script::Inherited) {
            // Spaces stay at the end of the line they follow, and a mark is not parted from its
            // letter.
            allowed = false;
        } else if ((IsCjk(ps) || IsCjk(cs) || (prev >= 0x3000 && prev <= 0x303F) ||
                    (prev >= 0xFF00 && prev <= 0xFFEF)) &&
                   !(ps == Script::Latin && cs == Script::Latin)) {
            // Han and kana may break between any two characters unless punctuation forbids it. The
            // digit test matters for full-width digits, which enter this branch through their code
            // range; a pair of ASCII digits does not get here.
            allowed = !NoBreakBefore(cp) && !NoBreakAfter(prev) &&
                      !(IsDigit(prev) && IsDigit(cp));
        } else if (ps == Script::Thai && cs == Script::Thai) {
            // The search relies on the segmenter's offsets being ascending and counted in bytes,
            // as byteOffsets is.
            allowed = std::binary_search(words.begin(), words.end(), d.byteOffsets[i]);
        } else if (prev == '-' && cs != Script::Common && i >= 2 &&
                   !IsNoScript(ScriptOf(d.codePoints[i - 2]))) {
            // A hyphen inside a word: "well-known" may break at offset 5. In "-5" the digit has no
            // script, and in " -x" no letter stands before the hyphen, so neither breaks.
            allowed = true;
        }
        if (allowed) {
            out.push_back(d.byteOffsets[i]);
        }
    }
    out.push_back(size);
}

// Fills `out` so that out[position on screen] is the index in the text. Levels 1, 2, 2 (an Arabic
// letter, then two digits) become 0, 2, 1 after the pass for level 2 and 1, 2, 0 after the pass
// for level 1: the digits keep their order, left of the letter.
void TextAnalysis::VisualOrder(const std::vector<std::uint8_t>& levels, std::vector<int>& out) {
    out.resize(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        out[i] = static_cast<int>(i);
    }
    if (levels.empty()) {
        return;
    }
    // From the highest level down to the lowest odd one, every run at that level or above
    // is reversed.
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    // Stays at 255 when no level is odd, so for ordinary left-to-right text the loop below does
    // not run and the order is unchanged.
    std::uint8_t lowestOdd = 255;
    for (const std::uint8_t level : levels) {
        if ((level & 1) != 0) {
            lowestOdd = std::min(lowestOdd, level);
        }
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        std::size_t i = 0;
        while (i < levels.size()) {
            // The level is read through `out`, because passes for higher levels have already moved
            // entries; runs are sought in the order reached so far.
            if (levels[static_cast<std::size_t>(out[i])] < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < levels.size() && levels[static_cast<std::size_t>(out[j])] >= level) {
                ++j;
            }
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                         out.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

}  // namespace vorlix
