#pragma once

#include <string>

#include "platform/render/Bitmap.h"

namespace vorlix {

// The game's PNG writer, the same on the desktop and on the page: 8-bit, not interlaced, each
// row filtered by the PNG filter that leaves it smallest (by the usual sum of bytes as signed
// values), compressed by zlib.
class PngWriter {
public:
    enum class Alpha { Drop, Keep };

    // RGB (colour type 2), or RGBA (6) when `alpha` is Keep and the bitmap has it. False,
    // with the reason in the log, for an empty bitmap or when zlib fails.
    static bool Encode(const Bitmap& pixels, std::string& png, Alpha alpha = Alpha::Drop);
};

}  // namespace vorlix
