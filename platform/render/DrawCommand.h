#pragma once

#include <cstdint>

#include "platform/base/Vector2.h"
#include "platform/base/Color.h"
#include "platform/render/FillCrop.h"
#include "platform/render/Rect.h"
#include "platform/render/Sprite.h"

namespace vorlix {

class TextBlock;

enum class DrawKind : std::uint8_t { Sprite, Text };

// One thing to draw, in output pixels with y down. Plain data: a draw list is a vector of
// these, refilled every frame without allocating.
//
// Sprite: `sprite` is drawn into `dest` tinted by `color` (alpha is the element's alpha
// times its groups'); Sprite::None draws a plain rectangle. `crop` keeps a part of both
// the sprite and `dest` (fill amounts, see FillCrop). `rotation` turns the drawing by that
// many degrees clockwise on screen about `pivot` (a point in output pixels); `dest` is the
// rectangle before turning.
//
// Text: the lines of `text`'s layout are drawn with the box's top-left corner at
// `dest.x, dest.y`, in `color`, magnified by `textScale` (1 draws at the laid-out size, the
// crisp case); `rotation` and `pivot` as for sprites.
//
// `ambient` marks the backdrop's slow drift (dust specks): a renderer may show its changes a
// frame late when nothing else on the screen changed.
struct DrawCommand {
    DrawKind kind = DrawKind::Sprite;
    Sprite sprite = Sprite::None;
    Rect dest;
    Rect crop = FULL_CROP;
    Color color;
    float rotation = 0.0f;
    Vector2 pivot;
    TextBlock* text = nullptr;
    float textScale = 1.0f;
    bool ambient = false;

    static DrawCommand SpriteAt(Sprite sprite, const Rect& dest, const Color& color) {
        DrawCommand c;
        c.sprite = sprite;
        c.dest = dest;
        c.color = color;
        return c;
    }
    static DrawCommand Fill(const Rect& dest, const Color& color) {
        return SpriteAt(Sprite::None, dest, color);
    }
    static DrawCommand TextAt(TextBlock& text, Vector2 boxTopLeft, const Color& color,
                              float scale = 1.0f) {
        DrawCommand c;
        c.kind = DrawKind::Text;
        c.text = &text;
        c.dest = {boxTopLeft.x, boxTopLeft.y, 0.0f, 0.0f};
        c.color = color;
        c.textScale = scale;
        return c;
    }

    DrawCommand& Cropped(const Rect& fraction) {
        crop = fraction;
        return *this;
    }
    DrawCommand& Rotated(float degreesClockwise, Vector2 pivotPixels) {
        rotation = degreesClockwise;
        pivot = pivotPixels;
        return *this;
    }
    DrawCommand& Ambient() {
        ambient = true;
        return *this;
    }
};

}  // namespace vorlix
