#pragma once

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backends/sdl/SdlFontFiles.h"
#include "platform/text/TextMeasurer.h"

namespace vorlix {

// Font faces for SDL2_ttf, each opened when registered (to know it is usable) and kept open
// for its first text, then at the pixel sizes asked for, and the text measurer that lays text
// out exactly as SdlRenderer draws it. A face reads its file (mapped, see SdlFontFiles) as
// FreeType asks, never the whole of it (a CJK collection is 20 MB, of which a screen of text
// needs a small part). Faces of one file share its open fonts; it keeps a few sizes open per
// face, the least recently used one resized for a new size, as a resized font drops its glyph
// caches; a large collection (CJK) keeps one per face, as each open of it holds over 2 MB and
// costs milliseconds to open, so a font per size (an auto-sized label tries dozens) would
// hold tens of megabytes. Widths are kept by face,
// size and text: a size search and the layout after it measure the same runs again, and a
// long shaped run costs as much as its glyphs' outlines.
//
// A missing or unreadable file is logged as an error and the face falls back: bold to
// regular, regular to the first of a few common system fonts. With no font at all, text is
// measured with fixed advances and not drawn, and the game goes on.
//
// Styled fonts (StyledFont) and runs of other scripts are found through fontconfig once per
// script, weight and direction, and kept as faces shaped with HarfBuzz in that script and
// direction. Latin, Cyrillic and Greek runs of the two default faces stay in those faces.
class SdlFonts : public TextMeasurer {
public:
    static constexpr const char* DEFAULT_REGULAR =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* DEFAULT_BOLD =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit SdlFonts(const std::string& regularPath = DEFAULT_REGULAR,
                      const std::string& boldPath = DEFAULT_BOLD);
    ~SdlFonts() override;
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // Registers a face. `script` (an ISO 15924 tag such as "Arab" or "Deva") switches on
    // shaping for that script; right-to-left sets the shaping direction. On failure the
    // face is logged and falls back to the regular one.
    FontId AddFont(const std::string& path, std::string_view script = {}, bool rightToLeft = false,
                   int index = 0);
    // Whether the face has a font of its own (not a fallback).
    bool loaded(FontId font) const;

    // The face at a pixel size, opened on first use; null when no font is available. Good
    // until the next call: the same font may be set to another size then.
    TTF_Font* Get(FontId font, int pixelSize);

    FontMetrics Metrics(FontId font, int pixelSize) override;
    float Width(FontId font, int pixelSize, std::string_view utf8) override;
    FontId FaceFor(FontId font, std::string_view script, bool rightToLeft,
                   std::uint32_t sample) override;
    bool Covers(FontId face, std::uint32_t codePoint) override;
    // The file a face was read from ("" for none), and the face's index in it.
    const std::string& path(FontId face) const;
    int faceIndex(FontId face) const { return face < mFaces.size() ? mFaces[face].index : 0; }
    // Characters measured in a face that has no glyph for them ("U+0415 /fonts/…"), the
    // first few: what shows as a box on the screen.
    const std::set<std::string>& missingGlyphs() const { return mMissing; }

private:
    struct Face {
        std::string path;  // as registered
        int index = 0;
        // What is opened: the face's own file, or the regular face's when it falls back;
        // empty when there is no font at all.
        std::string file;
        int fileIndex = 0;
        std::string script;
        bool rightToLeft = false;
        bool own = false;
        std::size_t slot = NO_SLOT;  // of `file` and `fileIndex`; none without a file
    };
    static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);

    // Whether FreeType opens the face (logged unless quiet), asked once per file and index.
    // The face opened to find out (at PROBE_SIZE) goes to `kept` when asked for, else closed.
    bool Usable(const std::string& path, int index, bool quiet = false,
                TTF_Font** kept = nullptr);
    // Makes `font` (open at `pixelSize`) one of the sizes the slot of `id` keeps.
    void Keep(FontId id, TTF_Font* font, int pixelSize);
    static constexpr int PROBE_SIZE = 16;
    // The slot of a file and face index, made on first ask; counts the faces that share it.
    std::size_t SlotFor(const std::string& file, int fileIndex);

    // Kept until the fonts read from it are closed (first made, last gone).
    SdlFontFiles mFiles;
    std::vector<Face> mFaces;
    std::unordered_map<std::string, bool> mUsable;
    std::unordered_map<std::uint64_t, FontId> mStyled;
    // Sizes a file keeps open for each face read from it: a size search's last fitting size,
    // the one it tries next and the label drawn beside it; one for a file larger than
    // LARGE_FONT_BYTES.
    static constexpr std::size_t SIZES_PER_FACE = 3;
    static constexpr long long LARGE_FONT_BYTES = 4 << 20;
    struct Open {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
        std::uint64_t used = 0;  // mUses when last asked for
        FontId shapedAs = NO_FACE;  // the face whose shaping it has; none: SDL_ttf's own
    };
    static constexpr FontId NO_FACE = static_cast<FontId>(-1);
    // The fonts open of one file and face index, shared by every face read from them (faces
    // for several scripts, or a fallback to the regular face): a collection is opened once,
    // and its glyphs loaded once per size, whichever script's run asks.
    struct Slot {
        std::vector<Open> sizes;
        bool large = false;
        std::size_t faces = 0;
        std::size_t kept() const { return (large ? 1 : SIZES_PER_FACE) * faces; }
    };
    TTF_Font* OpenFont(const Face& face, int pixelSize);
    // Gives the font the script and direction `id` shapes with, where another face set others.
    TTF_Font* ShapedAs(FontId id, Open& open);
    std::vector<Slot> mSlots;
    std::unordered_map<std::string, std::size_t> mSlotOf;  // "file#index"
    std::uint64_t mUses = 0;
    // Kept apart, as each frame's text asks for them: looking them up sets no font's size.
    std::unordered_map<std::uint32_t, FontMetrics> mMetrics;
    void NoteMissing(FontId font, TTF_Font* ttf, std::string_view utf8);
    static constexpr std::size_t MAX_MISSING_NOTED = 64;

    // Keyed by face and size (two bytes each) and the text; emptied past MAX_WIDTH_BYTES.
    std::unordered_map<std::string, float> mWidths;
    std::size_t mWidthBytes = 0;
    static constexpr std::size_t MAX_WIDTH_BYTES = 512 * 1024;

    std::string mScratch;
    std::set<std::string> mMissing;
    bool mTtfReady = false;
};

}  // namespace vorlix
