/*
 * Writes bitmaps to PNG files and reads them back through SDL_image, as 24-bit RGB both ways. Both
 * functions log a failure and return false, and Load touches `out` only once the picture has been
 * decoded and converted.
 */
#include "platform/sdl/SdlPng.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/Log.h"

namespace vorlix {

bool SdlPng::Save(const Bitmap& pixels, const std::string& path) {
    if (pixels.empty()) {
        Log::Error("PNG: nothing to write to " + path);
        return false;
    }
    Bitmap rgb;
    const Bitmap* source = &pixels;
    // Four-channel pixels are copied without their alpha; others are taken to be RGB already.
    if (pixels.channels() == 4) {
        rgb.Reset(pixels.width(), pixels.height(), 3);
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                std::memcpy(rgb.At(x, y), pixels.At(x, y), 3);
            }
        }
        source = &rgb;
    }
    // The surface borrows the bitmap's memory rather than copying it, which is why `rgb` is
    // declared outside the block that fills it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(source->data()), source->width(), source->height(), 24,
        source->pitch(), SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        Log::Error("PNG: " + path + ": " + SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!ok) {
        Log::Error("PNG: cannot write " + path + ": " + IMG_GetError());
    }
    return ok;
}

bool SdlPng::Load(const std::string& path, Bitmap& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Error("PNG: cannot read " + path + ": " + IMG_GetError());
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        Log::Error("PNG: " + path + ": " + SDL_GetError());
        return false;
    }
    out.Reset(rgb->w, rgb->h, 3);
    SDL_LockSurface(rgb);
    // Row by row, because the two pitches can differ: SDL pads a row of 5 pixels from 15 bytes to
    // 16.
    for (int y = 0; y < rgb->h; ++y) {
        std::memcpy(out.At(0, y), static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch,
                    static_cast<std::size_t>(out.pitch()));
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    return true;
}

}  // namespace vorlix
