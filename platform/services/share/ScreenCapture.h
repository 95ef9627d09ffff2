#pragma once

#include <string>

#include "platform/engine/EngineSystem.h"
#include "platform/render/Bitmap.h"

namespace vorlix {

class Engine;

// Screen capture and PNG encoding for the game: what the frame has drawn so far (call it at
// the end of the frame, before it is shown), as an RGB bitmap and as PNG bytes, the same on
// every build.
class ScreenCapture final : public EngineSystem {
public:
    // The pixels of the engine's canvas renderer; false when there is none or it cannot be
    // read.
    static bool Capture(const Engine& engine, Bitmap& out);

    // An 8-bit RGB PNG without alpha; false, with the reason in the log, when it fails.
    bool EncodePng(const Bitmap& pixels, std::string& png) const;
};

}  // namespace vorlix
