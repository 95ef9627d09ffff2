#include "ui/ScreenOrientationHandler.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"

namespace vorlix {

void ScreenOrientationHandler::OnFrame() {
    const Vector2 size = ScreenSize();
    const bool portrait = !mIsPortrait || mIsPortrait();
    if (size.x > size.y || !portrait) {
        ++mRequests;
        if (mSetPortrait) {
            mSetPortrait();
        }
    }
}

Vector2 ScreenOrientationHandler::ScreenSize() {
    if (mScreenSize) {
        return mScreenSize();
    }
    // The drawing system knows this frame's output; the canvases learn it only at layout.
    if (const auto* draw = engine().GetSystem<CanvasDrawSystem>()) {
        return draw->outputSize();
    }
    Canvas::RootCanvases(engine(), mCanvases);
    return mCanvases.empty() ? Vector2{} : mCanvases.front()->outputSize();
}

}  // namespace vorlix
