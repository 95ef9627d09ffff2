/*
 * Lays out a text in output pixels and adds it to the draw list. The queries and the drawing both
 * go through Prepare, which copies the properties and the scaled rectangle into the text block
 * before a layout is asked for. The canvas scale is thus already in the font size, and drawing has
 * to take it out of the frame's scale.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {
namespace {

// 32 units at scale 0.5 give 16 pixels; 1 unit at 0.2 rounds to 0 and is raised to 1.
int Pixels(int units, float scale) {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(units) * scale)));
}

}  // namespace

TextBlock& Text::Prepare(float canvasScale, Vector2 rectSize) {
    TextSettings settings;
    settings.font = mFont;
    settings.fontSize = Pixels(mFontSize, canvasScale);
    settings.alignment = mAlignment;
    settings.lineSpacing = mLineSpacing;
    settings.wrap = mWrap;
    settings.balance = mBalance;
    settings.autoSize = mAutoSize;
    settings.maxSize = settings.fontSize;
    // A minimum above the font size is lowered to it, so the auto-size range never runs backwards.
    settings.minSize = std::min(Pixels(mMinSize, canvasScale), settings.maxSize);
    settings.box = rectSize * canvasScale;
    mBlock.SetSettings(settings);
    mPreparedScale = canvasScale;
    return mBlock;
}

const TextLayout& Text::layout() {
    const Canvas* root = rectTransform() != nullptr ? rectTransform()->canvas() : nullptr;
    const float scale = root != nullptr ? root->scaleFactor() : 1.0f;
    const Vector2 size = rectTransform() != nullptr ? rectTransform()->size() : Vector2{};
    Prepare(scale, size);
    if (root != nullptr) {
        return mBlock.Layout(root->textMeasurer());
    }
    static FixedTextMeasurer fallback;
    return mBlock.Layout(fallback);
}

float Text::laidOutFontSize() {
    // Has to come before the division, since it also refreshes mPreparedScale.
    const TextLayout& laidOut = layout();
    return static_cast<float>(laidOut.fontSize) / mPreparedScale;
}

Vector2 Text::CursorPosition(std::size_t index) {
    const TextLayout& laidOut = layout();
    if (index >= laidOut.characters.size() || rectTransform() == nullptr) {
        return {};
    }
    const TextCharInfo& character = laidOut.characters[index];
    const Vector2 box = mBlock.settings().box;
    const Vector2 pivot = rectTransform()->pivot();
    // In a box of 200 by 100 with a centred pivot, a character at (30, 10) gives (-70, 40).
    return {character.x - pivot.x * box.x, (1.0f - pivot.y) * box.y - character.y};
}

void Text::AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) {
    if (mBlock.text().empty()) {
        return;
    }
    Prepare(context.canvasScale, frame.rect.Size());
    mBlock.Layout(context.measurer);
    const Rect up = frame.ScreenRectUnturned();
    // A frame scale of 3 on a canvas scale of 2 leaves a magnification of 1.5; undivided, the
    // canvas scale would count twice.
    const float magnify = std::abs(frame.scale.x) / context.canvasScale;
    if (magnify <= 0.0f) {
        return;
    }
    // With y up, Bottom() is the larger y, so it becomes the top edge once flipped.
    DrawCommand command =
        DrawCommand::TextAt(mBlock, {up.x, context.outputHeight - up.Bottom()}, color, magnify);
    if (frame.rotation != 0.0f) {
        // Flipping y also reverses the direction of the turn, hence the minus.
        command.Rotated(-frame.rotation, {frame.origin.x, context.outputHeight - frame.origin.y});
    }
    context.list.Add(command);
}

}  // namespace vorlix
