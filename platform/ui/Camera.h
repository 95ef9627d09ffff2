#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/base/Color.h"

namespace vorlix {

class Engine;

// The scene's camera: the colour the output is cleared to before the canvas is drawn.
class Camera final : public Component {
public:
    Camera() = default;
    explicit Camera(const Color& clearColor) : mClearColor(clearColor) {}

    const Color& clearColor() const { return mClearColor; }
    void setClearColor(const Color& color) { mClearColor = color; }

    // The first active camera of `engine`; none when there is none.
    static Camera* Main(const Engine& engine);

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Color mClearColor = Color::Black();
};

}  // namespace vorlix
