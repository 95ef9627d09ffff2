/*
 * Saves bitmaps as PNG files and loads images back as RGB bitmaps. Both save calls share one
 * routine, differing only in the alpha choice; loading passes through two SDL surfaces, the
 * decoded one and its RGB24 conversion.
 */
#include "platform/backends/sdl/SdlPng.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/backends/sdl/SdlAddOns.h"
#include "platform/base/Log.h"
#include "platform/services/share/PngWriter.h"

namespace vorlix {

namespace {

bool SaveFile(const Bitmap& pixels, const std::string& path, PngWriter::Alpha alpha) {
    if (pixels.empty()) {
        Log::Error("PNG: nothing to write to " + path);
        return false;
    }
    std::string png;
    if (!PngWriter::Encode(pixels, png, alpha)) {
        return false;
    }
    // Opened only once encoding has succeeded, since truncation would otherwise destroy an
    // existing file for nothing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closing flushes buffered bytes, so a late write failure still shows in the test below.
    out.close();
    if (!out) {
        Log::Error("PNG: cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool SdlPng::Save(const Bitmap& pixels, const std::string& path) {
    return SaveFile(pixels, path, PngWriter::Alpha::Drop);
}

bool SdlPng::SaveWithAlpha(const Bitmap& pixels, const std::string& path) {
    return SaveFile(pixels, path, PngWriter::Alpha::Keep);
}

bool SdlPng::Load(const std::string& path, Bitmap& out) {
    std::string error;
    const SdlImageLibrary* image = SdlImageLibrary::Get(error);
    SDL_Surface* loaded = image != nullptr ? image->load(path.c_str()) : nullptr;
    if (!loaded) {
        Log::Error("PNG: cannot read " + path + ": " + (image ? SDL_GetError() : error));
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        Log::Error("PNG: " + path + ": " + SDL_GetError());
        return false;
    }
    // Reached only after decoding and conversion succeed; earlier failures leave the caller's
    // bitmap untouched.
    out.Reset(rgb->w, rgb->h, 3);
    SDL_LockSurface(rgb);
    for (int y = 0; y < rgb->h; ++y) {
        // SDL pads rows to four bytes: 5 pixels fill 15 bytes but the pitch is 16, hence the
        // row-by-row copy.
        std::memcpy(out.At(0, y), static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch,
                    static_cast<std::size_t>(out.pitch()));
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return true;
}

}  // namespace vorlix
