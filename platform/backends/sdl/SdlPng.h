#pragma once

#include <string>

#include "platform/render/Bitmap.h"

namespace vorlix {

// PNG files through SDL2_image, opened by the first picture written or read.
class SdlPng {
public:
    // Writes an 8-bit RGB PNG (alpha, if the bitmap has it, is dropped). False, with the
    // reason in the log, when it cannot be written.
    static bool Save(const Bitmap& pixels, const std::string& path);
    // An 8-bit RGBA PNG when the bitmap has alpha (icons), else as Save.
    static bool SaveWithAlpha(const Bitmap& pixels, const std::string& path);
    // The same PNG into memory.
    static bool Encode(const Bitmap& pixels, std::string& png);
    // Reads any image SDL2_image knows into an RGB bitmap.
    static bool Load(const std::string& path, Bitmap& out);
};

}  // namespace vorlix
