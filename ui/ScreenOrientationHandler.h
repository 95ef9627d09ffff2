#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transient.h"
#include "platform/base/Vector2.h"

namespace vorlix {

class Canvas;

// Keeps the game portrait: every frame, a screen wider than it is high (or one the platform
// reports as not portrait) is turned back to portrait. How that is done is the platform's:
// the scene or the application sets the hooks (a phone rotates its display, a desktop window
// is resized to a portrait shape); without a hook it is left as it is.
class ScreenOrientationHandler : public Component {
public:
    // The screen's size in pixels; by default the output of the canvas drawing system (or of
    // the first root canvas).
    void setScreenSizeSource(std::function<Vector2()> source) { mScreenSize = std::move(source); }
    // Whether the platform reports a portrait orientation; by default always true, so the
    // shape of the screen alone decides.
    void setPortraitQuery(std::function<bool()> query) { mIsPortrait = std::move(query); }
    // Turns the screen to portrait.
    void setPortraitRequest(std::function<void()> request) { mSetPortrait = std::move(request); }

    // How often a turn back to portrait was asked for.
    int portraitRequests() const { return mRequests; }

protected:
    void OnFrame() override;

private:
    Vector2 ScreenSize();

    std::function<Vector2()> mScreenSize;
    std::function<bool()> mIsPortrait;
    std::function<void()> mSetPortrait;
    int mRequests = 0;
    Transient<std::vector<Canvas*>> mCanvases;  // reused every frame
};

}  // namespace vorlix
