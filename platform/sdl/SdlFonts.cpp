/*
 * Loads font files into memory and opens them through SDL_ttf at the sizes asked for, for both
 * measuring and drawing. Each face keeps its file's bytes, and a face whose own file fails shares
 * the regular face's. Get is the one way to an open font: it opens a face at a size on first use
 * and keeps it in mOpen until the destructor. Metrics and Width go through Get and fall back to
 * FixedTextMeasurer when it has no font to give.
 */
#include "platform/sdl/SdlFonts.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/render/FixedTextMeasurer.h"

namespace vorlix {
namespace {

// Must stay below 65536, because Get packs the size into the low 16 bits of its key.
constexpr int MAX_PIXEL_SIZE = 2048;

const char* const FALLBACK_FONTS[] = {
    SdlFonts::DEFAULT_REGULAR,
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

int ClampSize(int pixelSize) {
    return std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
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
    regular.data = ReadFont(regularPath);
    regular.own = regular.data != nullptr;
    if (!regular.data) {
        for (const char* candidate : FALLBACK_FONTS) {
            // The path that has just failed is not tried again, and candidates that cannot be read
            // are passed over without a log line. `own` stays false for a substitute, so loaded()
            // reports false although text can be drawn.
            if (candidate != regularPath && (regular.data = ReadFont(candidate, true))) {
                Log::Error("Text: using " + std::string(candidate) + " instead of " + regularPath);
                regular.path = candidate;
                break;
            }
        }
    }
    if (!regular.data) {
        Log::Error("Text: no usable font (install fonts-dejavu-core); text will not be drawn");
    }
    // Goes in even without data, and before the bold face: AddFont and Get both index
    // mFaces[FONT_REGULAR].
    mFaces.push_back(regular);
    AddFont(boldPath);
}

SdlFonts::~SdlFonts() {
    // Open fonts read from the bytes held by mFaces, so they are closed here, before the members
    // are destroyed, and before TTF_Quit.
    for (auto& [key, font] : mOpen) {
        TTF_CloseFont(font);
    }
    if (mTtfReady) {
        TTF_Quit();
    }
}

std::shared_ptr<const std::vector<unsigned char>> SdlFonts::ReadFont(const std::string& path,
                                                                     bool quiet) {
    std::size_t size = 0;
    void* bytes = SDL_LoadFile(path.c_str(), &size);
    if (!bytes) {
        if (!quiet) {
            Log::Error("Text: cannot read font " + path + ": " + SDL_GetError());
        }
        return nullptr;
    }
    auto data = std::make_shared<std::vector<unsigned char>>(
        static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + size);
    SDL_free(bytes);
    // Make sure FreeType accepts it now rather than at the first text.
    TTF_Font* probe =
        TTF_OpenFontRW(SDL_RWFromConstMem(data->data(), static_cast<int>(size)), 1, 16);
    if (!probe) {
        Log::Error("Text: " + path + " is not a usable font: " + TTF_GetError());
        return nullptr;
    }
    TTF_CloseFont(probe);
    return data;
}

// Adds a face even when its file fails, so the returned id can be used either way. The script and
// direction asked for are kept when the regular font's bytes stand in.
FontId SdlFonts::AddFont(const std::string& path, std::string_view script, bool rightToLeft) {
    Face face;
    face.path = path;
    face.script = std::string(script);
    face.rightToLeft = rightToLeft;
    face.data = ReadFont(path);
    face.own = face.data != nullptr;
    if (!face.data) {
        Log::Error("Text: font " + path + " falls back to " + mFaces[FONT_REGULAR].path);
        face.data = mFaces[FONT_REGULAR].data;
    }
    mFaces.push_back(std::move(face));
    return static_cast<FontId>(mFaces.size() - 1);
}

bool SdlFonts::loaded(FontId font) const {
    return font < mFaces.size() && mFaces[font].own;
}

// The returned font belongs to mOpen and callers must not close it. An unknown id is served by the
// regular face; null means there is no font data, SDL_ttf did not start, or the open failed.
TTF_Font* SdlFonts::Get(FontId font, int pixelSize) {
    if (font >= mFaces.size()) {
        font = FONT_REGULAR;
    }
    const Face& face = mFaces[font];
    if (!face.data || !mTtfReady) {
        return nullptr;
    }
    pixelSize = ClampSize(pixelSize);
    // Face in the high half, size in the low: face 2 at 24 pixels gives 0x00020018.
    const std::uint32_t key = (std::uint32_t{font} << 16) | static_cast<std::uint32_t>(pixelSize);
    if (auto it = mOpen.find(key); it != mOpen.end()) {
        return it->second;
    }
    TTF_Font* opened = TTF_OpenFontRW(
        SDL_RWFromConstMem(face.data->data(), static_cast<int>(face.data->size())), 1, pixelSize);
    if (!opened) {
        Log::Error("Text: cannot open " + face.path + " at size " + std::to_string(pixelSize) +
                   ": " + TTF_GetError());
        return nullptr;
    }
    if (!face.script.empty()) {
        TTF_SetFontScriptName(opened, face.script.c_str());
    }
    if (face.rightToLeft) {
        TTF_SetFontDirection(opened, TTF_DIRECTION_RTL);
    }
    mOpen.emplace(key, opened);
    return opened;
}

FontMetrics SdlFonts::Metrics(FontId font, int pixelSize) {
    TTF_Font* ttf = Get(font, pixelSize);
    if (!ttf) {
        return FixedTextMeasurer().Metrics(font, ClampSize(pixelSize));
    }
    // The rendered line is TTF_FontHeight tall, so ascent + descent is made to match it.
    const float ascent = static_cast<float>(TTF_FontAscent(ttf));
    // With an ascent of 15 and a font height of 19, the descent comes out as 4.
    return {ascent, static_cast<float>(TTF_FontHeight(ttf)) - ascent,
            static_cast<float>(TTF_FontLineSkip(ttf))};
}

float SdlFonts::Width(FontId font, int pixelSize, std::string_view utf8) {
    TTF_Font* ttf = Get(font, pixelSize);
    if (!ttf) {
        return FixedTextMeasurer().Width(font, ClampSize(pixelSize), utf8);
    }
    // SDL_ttf wants a terminated string, which a string_view does not promise.
    mScratch.assign(utf8);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(ttf, mScratch.c_str(), &w, &h) != 0) {
        return 0.0f;
    }
    return static_cast<float>(w);
}

}  // namespace vorlix
