/*
 * Reads pixels back through the renderer of the engine's canvas draw system and hands bitmaps to
 * PngWriter with alpha dropped.
 */
#include "platform/services/share/ScreenCapture.h"

#include "platform/engine/Engine.h"
#include "platform/services/share/PngWriter.h"
#include "platform/ui/CanvasDrawSystem.h"

namespace vorlix {

bool ScreenCapture::Capture(const Engine& engine, Bitmap& out) {
    const auto* draw = engine.GetSystem<CanvasDrawSystem>();
    Renderer* renderer = draw != nullptr ? draw->renderer() : nullptr;
    // A read that succeeds but leaves the bitmap empty counts as a failure.
    return renderer != nullptr && renderer->ReadPixels(out) && !out.empty();
}

bool ScreenCapture::EncodePng(const Bitmap& pixels, std::string& png) const {
    return PngWriter::Encode(pixels, png, PngWriter::Alpha::Drop);
}

}  // namespace vorlix
