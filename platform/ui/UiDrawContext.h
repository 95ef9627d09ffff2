#pragma once

#include "platform/base/Color.h"
#include "platform/render/DrawCommand.h"
#include "platform/render/DrawList.h"
#include "platform/text/TextMeasurer.h"
#include "platform/ui/UiFrame.h"

namespace vorlix {

// What a graphic needs to add itself to the frame's draw list.
struct UiDrawContext {
    DrawList& list;
    TextMeasurer& measurer;
    float outputHeight = 0.0f;
    float canvasScale = 1.0f;

    // A command that draws `sprite` over the frame's rectangle: y flipped to the renderer's
    // y-down pixels, turned about the pivot.
    DrawCommand SpriteCommand(const UiFrame& frame, Sprite sprite, const Color& color) const {
        const Rect up = frame.ScreenRectUnturned();
        DrawCommand command = DrawCommand::SpriteAt(
            sprite, {up.x, outputHeight - up.Bottom(), up.width, up.height}, color);
        if (frame.rotation != 0.0f) {
            command.Rotated(-frame.rotation, {frame.origin.x, outputHeight - frame.origin.y});
        }
        return command;
    }
};

}  // namespace vorlix
