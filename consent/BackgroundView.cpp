#include "consent/BackgroundView.h"

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void BackgroundView::OnCreated() {
    mRenderer = GetComponent<Gradient>();
    if (RectTransform* rect = GetComponent<RectTransform>()) {
        // The canvas is our camera: half its height is the orthographic size, its width over
        // its height the aspect. The quad is a unit square; a mirrored one draws the same.
        const Canvas* canvas = rect->canvas();
        const Vector2 visible = canvas != nullptr ? canvas->size() : Vector2{1080.0f, 1920.0f};
        const float s = visible.y / 2.0f;
        const float a = visible.y > 0.0f ? visible.x / visible.y : 0.5625f;
        rect->setSizeDelta({1.0f, 1.0f});
        rect->setLocalScale({s * WIDTH_FACTOR * a, std::abs(s * HEIGHT_FACTOR)});
    }
    SetColors();
}

void BackgroundView::SetColors() {
    if (mRenderer) {
        mRenderer->SetColor(Gradient::TOP_COLOR, mTopColor);
        mRenderer->SetColor(Gradient::BOTTOM_COLOR, mBottomColor);
    }
}

}  // namespace vorlix
