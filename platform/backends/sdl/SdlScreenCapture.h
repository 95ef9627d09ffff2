#pragma once

#include <string>

#include "platform/services/share/ScreenCapture.h"

namespace vorlix {

// PNG encoding through SDL2_image, for captures of the SDL renderer (window or offscreen).
class SdlScreenCapture final : public ScreenCapture {
public:
    bool EncodePng(const Bitmap& pixels, std::string& png) override;
};

}  // namespace vorlix
