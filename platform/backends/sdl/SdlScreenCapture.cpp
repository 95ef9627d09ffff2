/*
 * Passes the bitmap and output string to SdlPng, returning its result unchanged.
 */
#include "platform/backends/sdl/SdlScreenCapture.h"

#include "platform/backends/sdl/SdlPng.h"

namespace vorlix {

bool SdlScreenCapture::EncodePng(const Bitmap& pixels, std::string& png) {
    return SdlPng::Encode(pixels, png);
}

}  // namespace vorlix
