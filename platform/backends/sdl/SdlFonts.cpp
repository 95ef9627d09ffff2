/*
 * Turns a font id and a pixel size into an SDL_ttf font, line metrics and text widths. Ids index
 * mFaces, except styled ones, which FaceFor resolves to a registered face; each face with a file
 * has a slot holding the fonts open from it. Metrics and Width answer from caches, else through
 * Get, which finds, opens or resizes a font in the slot and has ShapedAs set its script and
 * direction. The regular face must be registered first, since AddFont falls back to it.
 * Registering can move mFaces and mSlots, so hold no reference into them across it.
 */
#include "platform/backends/sdl/SdlFonts.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/base/Log.h"
#include "platform/base/Utf8.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/text/FixedTextMeasurer.h"
#include "platform/text/FontFinder.h"
#include "platform/text/TextLanguage.h"

namespace vorlix {
namespace {

// Must fit in the two bytes a size gets in the keys of Metrics and Width.
constexpr int MAX_PIXEL_SIZE = 2048;

const char* const FALLBACK_FONTS[] = {
    SdlFonts::DEFAULT_REGULAR,
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

// A file whose size cannot be read counts as large, the choice that keeps fewer fonts open.
bool IsLarge(const std::string& path, long long largeBytes) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    return error || static_cast<long long>(bytes) > largeBytes;
}

int ClampSize(int pixelSize) {
    return std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
}

bool IsLatinLike(std::string_view script) {
    return script == "Latn" || script == "Cyrl" || script == "Grek";
}

int CssWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::Light: return 300;
        case FontWeight::Regular: return 400;
        case FontWeight::Medium: return 500;
        case FontWeight::Semibold: return 600;
        case FontWeight::Bold: return 700;
    }
    return 400;
}

// The family asked of fontconfig for a script: the Noto face of that script, the regional
// CJK face the font's script asks for. Empty: whatever installed face draws the sample.
struct FamilyChoice {
    const char* family;
    const char* language;
};

// Which regional forms a run of Han characters takes when its font names no script: the text's
// language (Japanese, Korean, traditional or simplified Chinese).
enum class HanForms : std::uint8_t { Simplified, Traditional, Japanese, Korean };

// The code ends at the first "_" or "-" and the rest is compared whole: "zh_TW" gives "zh" and
// "TW", so Traditional, while "zh", "zh_CN" and an empty string give Simplified.
HanForms HanFormsFor(std::string_view language) {
    const std::string_view code = language.substr(0, language.find_first_of("_-"));
    if (code == "ja") return HanForms::Japanese;
    if (code == "ko") return HanForms::Korean;
    if (code == "zh" && language.size() > 2) {
        const std::string_view region = language.substr(3);
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant") {
            return HanForms::Traditional;
        }
    }
    return HanForms::Simplified;
}

// The text's own language wins over the device's locale; with neither, the result is Simplified.
HanForms CurrentHanForms() {
    if (!TextLanguage::Get().empty()) {
        return HanFormsFor(TextLanguage::Get());
    }
    const Engine* engine = Engine::Current();
    const Device* device = engine != nullptr ? engine->GetSystem<Device>() : nullptr;
    return HanFormsFor(device != nullptr ? device->languageAndRegionCode() : std::string());
}

// Here `slot` is the script a font is named for, not an index into mSlots. `han` counts only for
// "Hani" with slot Any: a Japanese slot takes the JP face whatever the language.
FamilyChoice FamilyFor(std::string_view script, FontScript slot, HanForms han) {
    if (script == "Arab") return {"Noto Sans Arabic", "ar"};
    if (script == "Hebr") return {"Noto Sans Hebrew", "he"};
    if (script == "Deva") return {"Noto Sans Devanagari", "hi"};
    if (script == "Thai") return {"Noto Sans Thai", "th"};
    if (script == "Hang") return {"Noto Sans CJK KR", "ko"};
    if (script == "Kana") return {"Noto Sans CJK JP", "ja"};
    if (script == "Hani") {
        if (slot == FontScript::Japanese) return {"Noto Sans CJK JP", "ja"};
        if (slot == FontScript::Korean) return {"Noto Sans CJK KR", "ko"};
        if (slot == FontScript::Any) {
            switch (han) {
                case HanForms::Japanese: return {"Noto Sans CJK JP", "ja"};
                case HanForms::Korean: return {"Noto Sans CJK KR", "ko"};
                case HanForms::Traditional: return {"Noto Sans CJK TC", "zh-tw"};
                case HanForms::Simplified: break;
            }
        }
        return {"Noto Sans CJK SC", "zh-cn"};
    }
    if (IsLatinLike(script)) return {"Noto Sans", ""};
    return {"", ""};
}

// The script a styled font is named for, with a character of it: what gives the font its
// line metrics.
struct PrimaryScript {
    const char* script;
    std::uint32_t sample;
    bool rightToLeft;
};

PrimaryScript PrimaryOf(FontScript slot) {
    switch (slot) {
        case FontScript::Arabic: return {"Arab", 0x0627, true};
        case FontScript::Devanagari: return {"Deva", 0x0915, false};
        case FontScript::Thai: return {"Thai", 0x0E01, false};
        case FontScript::Korean: return {"Hang", 0xAC00, false};
        case FontScript::Chinese: return {"Hani", 0x4E00, false};
        case FontScript::Japanese: return {"Kana", 0x3042, false};
        case FontScript::Any: break;
    }
    return {"Latn", 'a', false};
}

}  // namespace

SdlFonts::SdlFonts(const std::string& regularPath, const std::string& boldPath) {
    if (TTF_Init() != 0) {
        Log::Error(std::string("Text: SDL_ttf failed to start: ") + TTF_GetError());
    } else {
        mTtfReady = true;
    }

    Face regular;
    regular.path = regularPath;
    TTF_Font* probe = nullptr;
    // Runs even when SDL_ttf did not start: Usable then answers false for each file, so the face
    // ends up without one and Get returns null.
    regular.own = Usable(regularPath, 0, false, &probe);
    if (regular.own) {
        regular.file = regularPath;
    } else {
        for (const char* candidate : FALLBACK_FONTS) {
            // `own` stays false for a candidate, so loaded() is false for the regular face
            // although it draws.
            if (candidate != regularPath && Usable(candidate, 0, true, &probe)) {
                Log::Error("Text: using " + std::string(candidate) + " instead of " + regularPath);
                regular.path = regular.file = candidate;
                break;
            }
        }
    }
    if (regular.file.empty()) {
        Log::Error("Text: no usable font (install fonts-dejavu-core); text will not be drawn");
    } else {
        regular.slot = SlotFor(regular.file, 0);
    }
    // Pushed even without a file, as FONT_REGULAR must index an entry before AddFont runs for
    // bold.
    mFaces.push_back(regular);
    if (probe != nullptr) {
        Keep(FONT_REGULAR, probe, PROBE_SIZE);
    }
    AddFont(boldPath);
}

SdlFonts::~SdlFonts() {
    // Fonts are closed before TTF_Quit, and both come before mFiles, a member, unmaps the bytes
    // their streams read.
    for (const Slot& slot : mSlots) {
        for (const Open& open : slot.sizes) {
            TTF_CloseFont(open.font);
        }
    }
    if (mTtfReady) {
        TTF_Quit();
    }
}

bool SdlFonts::Usable(const std::string& path, int index, bool quiet, TTF_Font** kept) {
    // Both answers are remembered, so a file that failed once is not tried again. A remembered
    // answer leaves `kept` untouched: callers start it at null and get a font only from the first
    // check of a file and index.
    const std::string key = path + '#' + std::to_string(index);
    if (auto it = mUsable.find(key); it != mUsable.end()) {
        return it->second;
    }
    // Opened now rather than at the first text, so that a bad file is known at once; FreeType
    // reads only the tables it needs to open the face. The face is kept for its first text
    // where the caller can: opening a large collection costs a millisecond or more.
    SDL_RWops* file = mFiles.Open(path);
    if (!file) {
        if (!quiet) {
            Log::Error("Text: cannot read font " + path + ": " + SDL_GetError());
        }
        return mUsable[key] = false;
    }
    // The 1 makes SDL_ttf close the stream, even when opening fails; only when this call is
    // skipped must it be closed by hand.
    TTF_Font* probe = mTtfReady ? TTF_OpenFontIndexRW(file, 1, PROBE_SIZE, index) : nullptr;
    if (!mTtfReady) {
        SDL_RWclose(file);
    }
    if (!probe) {
        if (!quiet) {
            Log::Error("Text: " + path + " is not a usable font: " + TTF_GetError());
        }
        return mUsable[key] = false;
    }
    if (kept != nullptr) {
        *kept = probe;
    } else {
        TTF_CloseFont(probe);
    }
    return mUsable[key] = true;
}

// A font arrives here only from the first successful Usable of its file and index, so its slot is
// still empty and this size is within kept().
void SdlFonts::Keep(FontId id, TTF_Font* font, int pixelSize) {
    Slot& slot = mSlots[mFaces[id].slot];
    slot.sizes.push_back(Open{font, pixelSize, ++mUses});
    ShapedAs(id, slot.sizes.back());
}

std::size_t SdlFonts::SlotFor(const std::string& file, int fileIndex) {
    // A new key gets the current size of mSlots, the index emplace_back then fills; a known key
    // keeps its own. Each call counts a face and so raises kept(): two faces of one small file may
    // hold 2 * 3 = 6 sizes, of a large one 2.
    const auto [it, made] = mSlotOf.emplace(file + '#' + std::to_string(fileIndex), mSlots.size());
    if (made) {
        mSlots.emplace_back();
        mSlots.back().large = IsLarge(file, LARGE_FONT_BYTES);
    }
    ++mSlots[it->second].faces;
    return it->second;
}

// Returns a new id even on failure. `path` and `index` keep what was asked for, while `file` and
// `fileIndex` say what is opened, so a failed face shares the regular face's slot, or has none
// when that face has no file.
FontId SdlFonts::AddFont(const std::string& path, std::string_view script, bool rightToLeft,
                         int index) {
    Face face;
    face.path = path;
    face.index = index;
    face.script = std::string(script);
    face.rightToLeft = rightToLeft;
    TTF_Font* probe = nullptr;
    face.own = Usable(path, index, false, &probe);
    if (face.own) {
        face.file = path;
        face.fileIndex = index;
    } else {
        Log::Error("Text: font " + path + " falls back to " + mFaces[FONT_REGULAR].path);
        face.file = mFaces[FONT_REGULAR].file;
        face.fileIndex = mFaces[FONT_REGULAR].fileIndex;
    }
    if (!face.file.empty()) {
        face.slot = SlotFor(face.file, face.fileIndex);
    }
    mFaces.push_back(std::move(face));
    const auto id = static_cast<FontId>(mFaces.size() - 1);
    if (probe != nullptr) {
        Keep(id, probe, PROBE_SIZE);
    }
    return id;
}

bool SdlFonts::loaded(FontId font) const {
    return font < mFaces.size() && mFaces[font].own;
}

TTF_Font* SdlFonts::Get(FontId font, int pixelSize) {
    // A styled id is no index into mFaces. It is resolved before the references below are taken,
    // as FaceFor may register a face.
    if (IsStyledFont(font)) {
        const PrimaryScript primary = PrimaryOf(StyledFontScript(font));
        font = FaceFor(font, primary.script, primary.rightToLeft, primary.sample);
    }
    if (font >= mFaces.size()) {
        font = FONT_REGULAR;
    }
    const Face& face = mFaces[font];
    if (face.file.empty() || !mTtfReady) {
        return nullptr;
    }
    pixelSize = ClampSize(pixelSize);
    Slot& slot = mSlots[face.slot];
    ++mUses;
    Open* oldest = nullptr;
    // Looks for the exact size and notes the least recently used font on the way. For one face of
    // a small file, the probe is open at 16, asks for 20 and 24 open two more, and an ask for 30
    // resizes the one at 16.
    for (Open& open : slot.sizes) {
        if (open.pixelSize == pixelSize) {
            open.used = mUses;
            return ShapedAs(font, open);
        }
        if (oldest == nullptr || open.used < oldest->used) {
            oldest = &open;
        }
    }
    if (slot.sizes.size() < slot.kept()) {
        TTF_Font* opened = OpenFont(face, pixelSize);
        if (opened == nullptr) {
            return nullptr;
        }
        slot.sizes.push_back(Open{opened, pixelSize, mUses});
        return ShapedAs(font, slot.sizes.back());
    }
    // A slot has at least one face, so an empty one took the branch above and `oldest` is set
    // here. On failure its use count stays, which leaves it first in line to be resized.
    if (TTF_SetFontSize(oldest->font, pixelSize) != 0) {
        oldest->pixelSize = 0;  // at no size known: asked again, it is set again
        Log::Error("Text: cannot set " + face.path + " to size " + std::to_string(pixelSize) +
                   ": " + TTF_GetError());
        return nullptr;
    }
    oldest->pixelSize = pixelSize;
    oldest->used = mUses;
    return ShapedAs(font, *oldest);
}

// Faces share a slot's fonts, so this one may carry another face's shaping. Only what differs is
// set: going from a right-to-left "Arab" face to a plain one changes script and direction, while a
// new font for a plain face needs no call.
TTF_Font* SdlFonts::ShapedAs(FontId id, Open& open) {
    if (open.shapedAs == id) {
        return open.font;
    }
    static const Face UNSHAPED;
    const Face& was = open.shapedAs == NO_FACE ? UNSHAPED : mFaces[open.shapedAs];
    const Face& face = mFaces[id];
    if (face.script != was.script) {
        // "Zzzz" (unknown) is what SDL_ttf shapes with when no script is named.
        TTF_SetFontScriptName(open.font, face.script.empty() ? "Zzzz" : face.script.c_str());
    }
    if (face.rightToLeft != was.rightToLeft) {
        TTF_SetFontDirection(open.font,
                             face.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    }
    open.shapedAs = id;
    return open.font;
}

TTF_Font* SdlFonts::OpenFont(const Face& face, int pixelSize) {
    // The font frees its stream with itself.
    SDL_RWops* file = mFiles.Open(face.file);
    // Uses fileIndex, not index: a face that fell back opens the regular face's entry.
    TTF_Font* opened = file ? TTF_OpenFontIndexRW(file, 1, pixelSize, face.fileIndex) : nullptr;
    if (!opened) {
        Log::Error("Text: cannot open " + face.path + " at size " + std::to_string(pixelSize) +
                   ": " + TTF_GetError());
        return nullptr;
    }
    return opened;
}

FontMetrics SdlFonts::Metrics(FontId font, int pixelSize) {
    const std::uint32_t key =
        (std::uint32_t{font} << 16) | static_cast<std::uint32_t>(ClampSize(pixelSize));
    if (auto it = mMetrics.find(key); it != mMetrics.end()) {
        return it->second;
    }
    TTF_Font* ttf = Get(font, pixelSize);
    if (!ttf) {
        return FixedTextMeasurer().Metrics(font, ClampSize(pixelSize));
    }
    // The rendered line is TTF_FontHeight tall, so ascent + descent is made to match it.
    const float ascent = static_cast<float>(TTF_FontAscent(ttf));
    // With an ascent of 15 and a height of 19, the descent becomes 4.
    return mMetrics[key] = {ascent, static_cast<float>(TTF_FontHeight(ttf)) - ascent,
                            static_cast<float>(TTF_FontLineSkip(ttf))};
}

float SdlFonts::Width(FontId font, int pixelSize, std::string_view utf8) {
    const auto size = static_cast<std::uint16_t>(ClampSize(pixelSize));
    mScratch.clear();
    // The key opens with four bytes, low byte first: face 1 at size 300 gives 01 00 2C 01. The
    // text follows at offset 4, where it doubles as the terminated string SDL_ttf needs, so
    // mScratch must not change until the width is stored.
    for (const std::uint16_t part : {font, size}) {
        mScratch.push_back(static_cast<char>(part & 0xFF));
        mScratch.push_back(static_cast<char>(part >> 8));
    }
    mScratch.append(utf8);
    if (auto it = mWidths.find(mScratch); it != mWidths.end()) {
        return it->second;
    }
    TTF_Font* ttf = Get(font, size);
    if (!ttf) {
        return FixedTextMeasurer().Width(font, size, utf8);
    }
    NoteMissing(font, ttf, utf8);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(ttf, mScratch.c_str() + 4, &w, &h) != 0) {
        return 0.0f;
    }
    // Counts key bytes only, 4 plus the text's, and drops all widths at once.
    if (mWidthBytes + mScratch.size() > MAX_WIDTH_BYTES) {
        mWidths.clear();
        mWidthBytes = 0;
    }
    mWidthBytes += mScratch.size();
    mWidths.emplace(mScratch, static_cast<float>(w));
    return static_cast<float>(w);
}

FontId SdlFonts::FaceFor(FontId font, std::string_view script, bool rightToLeft,
                         std::uint32_t sample) {
    if (!IsStyledFont(font)) {
        if (font >= mFaces.size()) {
            font = FONT_REGULAR;
        }
        // Faces registered by path keep their own settings; the default faces keep drawing
        // Latin, Cyrillic and Greek as they always have.
        if (font > FONT_BOLD || IsLatinLike(script)) {
            return font;
        }
    }
    const FontScript slot = StyledFontScript(font);
    const FontWeight weight = StyledFontWeight(font);
    // Packs the tag first letter highest: "Arab" becomes 0x41726162. In the key it fills bits 0 to
    // 31, with direction at bit 32, weight from 36, slot from 40 and Han forms from 44; a weight
    // or slot of 16 or more would run into the next field.
    std::uint32_t tag = 0;
    for (std::size_t i = 0; i < 4 && i < script.size(); ++i) {
        tag = (tag << 8) | static_cast<unsigned char>(script[i]);
    }
    // Han forms vary the key only where FamilyFor reads them, so a change of language leaves the
    // other entries in use.
    const HanForms han =
        script == "Hani" && slot == FontScript::Any ? CurrentHanForms() : HanForms::Simplified;
    const std::uint64_t key = (std::uint64_t{static_cast<std::uint8_t>(han)} << 44) |
                              (std::uint64_t{static_cast<std::uint8_t>(slot)} << 40) |
                              (std::uint64_t{static_cast<std::uint8_t>(weight)} << 36) |
                              (std::uint64_t{rightToLeft} << 32) | tag;
    // The sample is not in the key: the first character asked about decides the face for later
    // runs with the same key.
    if (auto it = mStyled.find(key); it != mStyled.end()) {
        return it->second;
    }
    const FontId plain = weight >= FontWeight::Semibold ? FONT_BOLD : FONT_REGULAR;
    const FamilyChoice choice = FamilyFor(script, slot, han);
    FontId found = plain;
    if (const std::optional<FontFile> file =
            FontFinder::Find(choice.family, choice.language, CssWeight(weight), sample)) {
        found = AddFont(file->path, script, rightToLeft, file->index);
        if (!mFaces[found].own) {
            found = plain;
        }
    } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(sample));
        Log::Warning("Text: no installed font draws " + std::string(code) + " (" +
                     std::string(script) + "); install fonts-noto-core and fonts-noto-cjk");
    }
    // Misses are stored too, so the search and its warning are not repeated for this key.
    mStyled.emplace(key, found);
    return found;
}

void SdlFonts::NoteMissing(FontId font, TTF_Font* ttf, std::string_view utf8) {
    // Width calls this only for text missing from its cache; once the set is full, the scan is
    // skipped as well.
    if (mMissing.size() >= MAX_MISSING_NOTED) {
        return;
    }
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::uint32_t c = DecodeUtf8(utf8, at);
        // Controls and the invisible format characters draw nothing in any face.
        if (c < 0x20 || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF || c == 0xFFFD ||
            TTF_GlyphIsProvided32(ttf, c) != 0) {
            continue;
        }
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        const std::size_t face = IsStyledFont(font) || font >= mFaces.size() ? FONT_REGULAR : font;
        mMissing.insert(std::string(code) + " " + mFaces[face].path);
        if (mMissing.size() >= MAX_MISSING_NOTED) {
            return;
        }
    }
}

bool SdlFonts::Covers(FontId face, std::uint32_t codePoint) {
    // Whether a face has a glyph does not depend on its size: any size it has open will do,
    // where asking for another would open the face again (or resize it, dropping its glyphs).
    if (!IsStyledFont(face) && face < mFaces.size() && mFaces[face].slot != NO_SLOT &&
        !mSlots[mFaces[face].slot].sizes.empty()) {
        return TTF_GlyphIsProvided32(mSlots[mFaces[face].slot].sizes.front().font, codePoint) != 0;
    }
    // Reached by styled ids, ids out of range and faces with nothing open, which Get resolves or
    // opens.
    TTF_Font* ttf = Get(face, PROBE_SIZE);
    return ttf != nullptr && TTF_GlyphIsProvided32(ttf, codePoint) != 0;
}

const std::string& SdlFonts::path(FontId face) const {
    static const std::string NONE;
    // The reference may point into mFaces, so it is good only until the next face is registered,
    // which Get or Width can do for a styled font.
    return face < mFaces.size() && mFaces[face].own ? mFaces[face].path : NONE;
}

}  // namespace vorlix
