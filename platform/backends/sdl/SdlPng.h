#pragma once

#include <string>

#include "platform/render/Bitmap.h"

namespace vorlix {

// PNG files: written by the game's own writer (PngWriter), read through SDL2_image, which is
// opened by the first picture read.
class SdlPng {
public:
    // Writes an 8-bit RGB PNG (alpha, if the bitmap has it, is dropped). False, with the
    // reason in the log, when it cannot be written.
    static bool Save(const Bitmap& pixels, const std::string& path);
    // An 8-bit RGBA PNG when the bitmap has alpha (icons), else as Save.
    static bool SaveWithAlpha(const Bitmap& pixels, const std::string& path);
    // Reads any image SDL2_image knows into an RGB bitmap.
    static bool Load(const std::string& path, Bitmap& out);
};

}  // namespace vorlix
