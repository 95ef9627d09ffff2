#include "platform/text/TextAnalysis.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/text/ItemRuns.h"

namespace vorlix {
namespace {

// A paragraph decoded once: code points, where each starts in the UTF-8 and the UTF-16
// text ICU reads.
struct Decoded {
    std::vector<std::uint32_t> codePoints;
    std::vector<std::uint32_t> byteOffsets;  // one per code point, then the size
    std::vector<UChar> utf16;
    std::vector<std::uint32_t> utf16ToByte;  // one per UTF-16 unit, then the size

    void Read(std::string_view text) {
        codePoints.clear();
        byteOffsets.clear();
        utf16.clear();
        utf16ToByte.clear();
        std::size_t offset = 0;
        while (offset < text.size()) {
            const auto start = static_cast<std::uint32_t>(offset);
            const std::uint32_t cp = DecodeUtf8(text, offset);
            codePoints.push_back(cp);
            byteOffsets.push_back(start);
            if (cp >= 0x10000) {
                utf16.push_back(static_cast<UChar>(U16_LEAD(cp)));
                utf16.push_back(static_cast<UChar>(U16_TRAIL(cp)));
                utf16ToByte.push_back(start);
                utf16ToByte.push_back(start);
            } else {
                utf16.push_back(static_cast<UChar>(cp));
                utf16ToByte.push_back(start);
            }
        }
        byteOffsets.push_back(static_cast<std::uint32_t>(text.size()));
        utf16ToByte.push_back(static_cast<std::uint32_t>(text.size()));
    }
};

Decoded& Scratch() {
    thread_local Decoded decoded;
    return decoded;
}

bool IsKana(UScriptCode script) {
    return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
           script == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool IsCjk(UScriptCode script) {
    return script == USCRIPT_HAN || IsKana(script);
}

bool IsNoScript(UScriptCode script) {
    return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_INVALID_CODE ||
           script == USCRIPT_UNKNOWN;
}

void SetTag(TextItem& item, const char* tag) {
    const std::size_t length = tag != nullptr ? std::strlen(tag) : 0;
    if (length != 4) {
        std::memcpy(item.script, "Latn", 4);
        return;
    }
    std::memcpy(item.script, tag, 4);
}

bool IsHangul(std::uint32_t codePoint) {
    UErrorCode error = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(codePoint), &error) == USCRIPT_HANGUL;
}

// Korean is set with whole words on a line (breaking at spaces only), though the Unicode
// rules allow a break between any two syllables.
bool InsideHangulWord(const Decoded& d, std::uint32_t offset) {
    const auto at = std::lower_bound(d.byteOffsets.begin(), d.byteOffsets.end(), offset);
    if (at == d.byteOffsets.begin() || at == d.byteOffsets.end() || *at != offset) {
        return false;
    }
    const auto index = static_cast<std::size_t>(at - d.byteOffsets.begin());
    return index < d.codePoints.size() && IsHangul(d.codePoints[index - 1]) &&
           IsHangul(d.codePoints[index]);
}

// Thai words the line-break dictionary splits in two (a loanword, a compound): a line never
// breaks inside them.
constexpr std::string_view THAI_WHOLE_WORDS[] = {
    "คลาวด์", "ข้อกำหนด", "ส่วนตัว", "ลีดเดอร์บอร์ด", "อินเทอร์เน็ต",
};

bool IsThai(std::uint32_t codePoint) {
    return codePoint >= 0x0E01 && codePoint <= 0x0E5B;
}

// A Thai vowel sign or leading vowel: a stretch without one and ending in a silenced
// consonant (THANTHAKHAT) is no word of its own but the tail of one the dictionary does not
// know, as "วด์" of "คลาวด์".
bool IsThaiVowel(std::uint32_t c) {
    return (c >= 0x0E30 && c <= 0x0E39) || (c >= 0x0E40 && c <= 0x0E45) || c == 0x0E47;
}

bool IsThaiTail(const Decoded& d, std::size_t first, std::size_t end) {
    if (first >= end || end > d.codePoints.size() || d.codePoints[end - 1] != 0x0E4C) {
        return false;
    }
    for (std::size_t i = first; i < end; ++i) {
        if (!IsThai(d.codePoints[i]) || IsThaiVowel(d.codePoints[i])) {
            return false;
        }
    }
    return first > 0 && IsThai(d.codePoints[first - 1]);
}

std::size_t CodePointAt(const Decoded& d, std::uint32_t offset) {
    return static_cast<std::size_t>(
        std::lower_bound(d.byteOffsets.begin(), d.byteOffsets.end(), offset) -
        d.byteOffsets.begin());
}

// Drops the Thai breaks that would split a word: inside a listed word, or before the tail of
// one the dictionary does not know.
void KeepThaiWordsWhole(std::string_view paragraph, const Decoded& d,
                        std::vector<std::uint32_t>& breaks) {
    if (std::none_of(d.codePoints.begin(), d.codePoints.end(), IsThai)) {
        return;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
    for (const std::string_view word : THAI_WHOLE_WORDS) {
        for (std::size_t at = paragraph.find(word); at != std::string_view::npos;
             at = paragraph.find(word, at + word.size())) {
            words.emplace_back(static_cast<std::uint32_t>(at),
                               static_cast<std::uint32_t>(at + word.size()));
        }
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(breaks.size());
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const std::uint32_t at = breaks[i];
        const bool insideWord = std::any_of(words.begin(), words.end(), [at](const auto& w) {
            return w.first < at && at < w.second;
        });
        const bool beforeTail = i + 1 < breaks.size() &&
                                IsThaiTail(d, CodePointAt(d, at), CodePointAt(d, breaks[i + 1]));
        if (!insideWord && !beforeTail) {
            kept.push_back(at);
        }
    }
    breaks.swap(kept);
}

bool IsHiragana(std::uint32_t c) { return c >= 0x3041 && c <= 0x309F; }
bool IsKatakana(std::uint32_t c) { return c >= 0x30A1 && c <= 0x30FC; }
bool IsHan(std::uint32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

bool HasKana(const Decoded& d) {
    return std::any_of(d.codePoints.begin(), d.codePoints.end(), [](std::uint32_t c) {
        return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
               (c >= 0xFF66 && c <= 0xFF9F);
    });
}

// The particles that close a Japanese phrase: a line may start with hiragana only after one.
constexpr std::string_view PHRASE_END_PARTICLES[] = {
    "が", "を", "に", "へ", "と", "で", "は", "も", "の", "や",
    "から", "まで", "より", "ので", "けど", "ながら",
};

// Japanese breaks between phrases (ICU's phrase rules), but its dictionary still cuts some
// words before their hiragana ending ("詳|しく", "動か|そう", "くだ|さい") and splits the
// polite prefix from its word ("お|試し"): those breaks are dropped. Hiragana after a Han or
// katakana character is that word's ending or particle ("サインイン|する"), never the start
// of a phrase.
void KeepJapanesePhrasesWhole(std::string_view paragraph, const Decoded& d,
                              std::vector<std::uint32_t>& breaks) {
    std::erase_if(breaks, [&](std::uint32_t at) {
        const std::size_t i = CodePointAt(d, at);
        if (i == 0 || i >= d.codePoints.size()) {
            return false;
        }
        const std::uint32_t before = d.codePoints[i - 1];
        const std::uint32_t after = d.codePoints[i];
        if ((before == U'お' || before == U'ご') && IsHan(after)) {
            return true;
        }
        if (!IsHiragana(after)) {
            return false;
        }
        if (IsHan(before) || IsKatakana(before)) {
            return true;
        }
        const std::string_view head = paragraph.substr(0, at);
        const auto endsPhrase = [head](std::string_view particle) {
            return head.ends_with(particle);
        };
        return IsHiragana(before) && std::none_of(std::begin(PHRASE_END_PARTICLES),
                                                  std::end(PHRASE_END_PARTICLES), endsPhrase);
    });
}

}  // namespace

bool TextAnalysis::Itemize(std::string_view paragraph, std::vector<TextItem>& out,
                           ScriptCoverage coverage, void* context) {
    out.clear();
    Decoded& d = Scratch();
    d.Read(paragraph);
    const std::size_t count = d.codePoints.size();
    if (count == 0) {
        return false;
    }

    // Levels from the Unicode bidirectional algorithm, one per code point.
    thread_local std::vector<std::uint8_t> levels;
    levels.assign(count, 0);
    bool rightToLeft = false;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(d.utf16.size()), 0, &status);
    if (U_SUCCESS(status)) {
        ubidi_setPara(bidi, d.utf16.data(), static_cast<int32_t>(d.utf16.size()),
                      UBIDI_DEFAULT_LTR, nullptr, &status);
    }
    if (U_SUCCESS(status)) {
        rightToLeft = (ubidi_getParaLevel(bidi) & 1) != 0;
        if (ubidi_getDirection(bidi) != UBIDI_LTR) {
            std::size_t unit = 0;
            for (std::size_t i = 0; i < count; ++i) {
                levels[i] = ubidi_getLevelAt(bidi, static_cast<int32_t>(unit));
                unit += d.codePoints[i] >= 0x10000 ? 2 : 1;
            }
        }
    }
    ubidi_close(bidi);

    // Scripts, with characters of no script resolved from their neighbours at their level.
    thread_local std::vector<UScriptCode> scripts;
    scripts.resize(count);
    bool hasKana = false;
    for (std::size_t i = 0; i < count; ++i) {
        UErrorCode error = U_ZERO_ERROR;
        scripts[i] = uscript_getScript(static_cast<UChar32>(d.codePoints[i]), &error);
        if (U_FAILURE(error)) {
            scripts[i] = USCRIPT_COMMON;
        }
        hasKana = hasKana || IsKana(scripts[i]);
    }
    const auto tagOf = [hasKana](UScriptCode script, TextItem& item) {
        if (IsNoScript(script)) {
            script = USCRIPT_LATIN;
        }
        SetTag(item, IsCjk(script) ? (hasKana ? "Kana" : "Hani") : uscript_getShortName(script));
    };
    JoinItems(
        d.codePoints, d.byteOffsets, levels, scripts, IsNoScript,
        [](UScriptCode script) { return script == USCRIPT_INHERITED; }, tagOf, coverage, context,
        out);
    return rightToLeft;
}

void TextAnalysis::LineBreaks(std::string_view paragraph, std::vector<std::uint32_t>& out) {
    out.clear();
    Decoded& d = Scratch();
    d.Read(paragraph);
    const auto size = static_cast<std::uint32_t>(paragraph.size());
    if (d.utf16.empty()) {
        out.push_back(size);
        return;
    }
    // Japanese (told by its kana) breaks between phrases rather than between any two
    // characters; Chinese keeps the Unicode rules.
    const bool japanese = HasKana(d);
    thread_local std::unique_ptr<icu::BreakIterator> rootBreaker;
    thread_local std::unique_ptr<icu::BreakIterator> phraseBreaker;
    std::unique_ptr<icu::BreakIterator>& breaker = japanese ? phraseBreaker : rootBreaker;
    UErrorCode status = U_ZERO_ERROR;
    if (!breaker) {
        breaker.reset(icu::BreakIterator::createLineInstance(
            japanese ? icu::Locale("ja@lw=phrase") : icu::Locale::getRoot(), status));
    }
    UText* text = utext_openUChars(nullptr, d.utf16.data(),
                                   static_cast<int64_t>(d.utf16.size()), &status);
    if (!breaker || U_FAILURE(status)) {
        // Without ICU's rules, lines may still break after spaces.
        utext_close(text);
        for (std::uint32_t i = 0; i + 1 < size; ++i) {
            if (paragraph[i] == ' ') {
                out.push_back(i + 1);
            }
        }
        out.push_back(size);
        return;
    }
    breaker->setText(text, status);
    for (int32_t at = breaker->following(0); at != icu::BreakIterator::DONE;
         at = breaker->next()) {
        const std::uint32_t offset = d.utf16ToByte[std::min<std::size_t>(
            static_cast<std::size_t>(at), d.utf16ToByte.size() - 1)];
        if (InsideHangulWord(d, offset)) {
            continue;
        }
        if (out.empty() || offset > out.back()) {
            out.push_back(offset);
        }
    }
    // The iterator keeps a pointer into our buffer: point it at nothing before it goes.
    static const UChar NOTHING[1] = {0};
    UText* empty = utext_openUChars(nullptr, NOTHING, 0, &status);
    breaker->setText(empty, status);
    utext_close(empty);
    utext_close(text);
    if (out.empty() || out.back() != size) {
        out.push_back(size);
    }
    KeepThaiWordsWhole(paragraph, d, out);
    if (japanese) {
        KeepJapanesePhrasesWhole(paragraph, d, out);
    }
}

void TextAnalysis::VisualOrder(const std::vector<std::uint8_t>& levels, std::vector<int>& out) {
    out.resize(levels.size());
    if (levels.empty()) {
        return;
    }
    ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), out.data());
}

}  // namespace vorlix
