#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/Vector2.h"
#include "platform/render/Rect.h"

namespace vorlix {

// Where an element lies on the screen: its pivot in output pixels (y up, origin bottom
// left), its turn and its scale (pixels per UI unit along its own axes), and its rectangle in
// its own units, relative to the pivot. Children are placed inside `rect`.
struct UiFrame {
    Vector2 origin;
    Vector2 scale{1.0f, 1.0f};
    float rotation = 0.0f;  // degrees, counter-clockwise
    float cosine = 1.0f;
    float sine = 0.0f;
    Rect rect;

    void SetRotation(float degrees) {
        rotation = degrees;
        if (degrees == 0.0f) {
            cosine = 1.0f;
            sine = 0.0f;
        } else {
            const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
            cosine = std::cos(radians);
            sine = std::sin(radians);
        }
    }

    // A point of the element's own space, in output pixels (y up).
    Vector2 ToScreen(Vector2 local) const {
        const float x = local.x * scale.x;
        const float y = local.y * scale.y;
        return {origin.x + x * cosine - y * sine, origin.y + x * sine + y * cosine};
    }

    // A screen point (output pixels, y up) in the element's own space; false when the element
    // is scaled to nothing.
    bool ToLocal(Vector2 screen, Vector2& local) const {
        if (scale.x == 0.0f || scale.y == 0.0f) {
            return false;
        }
        const float dx = screen.x - origin.x;
        const float dy = screen.y - origin.y;
        local = {(dx * cosine + dy * sine) / scale.x, (-dx * sine + dy * cosine) / scale.y};
        return true;
    }

    bool Contains(Vector2 screen) const {
        Vector2 local;
        if (!ToLocal(screen, local)) {
            return false;
        }
        return local.x >= rect.x && local.x < rect.Right() && local.y >= rect.y &&
               local.y < rect.Bottom();
    }

    // The rectangle before turning, in output pixels with y up.
    Rect ScreenRectUnturned() const {
        const float sx = std::abs(scale.x);
        const float sy = std::abs(scale.y);
        return {origin.x + rect.x * sx, origin.y + rect.y * sy, rect.width * sx, rect.height * sy};
    }

    // The axis-aligned bounds of the turned rectangle, in output pixels with y up.
    Rect ScreenBounds() const {
        const Vector2 corners[4] = {ToScreen({rect.x, rect.y}), ToScreen({rect.Right(), rect.y}),
                                    ToScreen({rect.x, rect.Bottom()}),
                                    ToScreen({rect.Right(), rect.Bottom()})};
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Vector2& c : corners) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }
};

}  // namespace vorlix
