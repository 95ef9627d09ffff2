#include "platform/services/share/ScreenCapture.h"

#include "platform/engine/Engine.h"
#include "platform/ui/CanvasDrawSystem.h"

namespace vorlix {

bool ScreenCapture::Capture(const Engine& engine, Bitmap& out) {
    const auto* draw = engine.GetSystem<CanvasDrawSystem>();
    Renderer* renderer = draw != nullptr ? draw->renderer() : nullptr;
    return renderer != nullptr && renderer->ReadPixels(out) && !out.empty();
}

}  // namespace vorlix
