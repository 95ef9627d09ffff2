/*
 * Draws the blend as solid strips stacked downward from the top edge, each multiplied by the
 * colour passed in.
 */
#include "platform/ui/Gradient.h"

#include <cmath>
#include <string>

#include "platform/base/Log.h"
#include "platform/ui/UiDrawContext.h"

namespace vorlix {

void Gradient::SetColor(std::string_view property, const Color& color) {
    if (property == TOP_COLOR) {
        mTop = color;
    } else if (property == BOTTOM_COLOR) {
        mBottom = color;
    } else {
        Log::Warning("Gradient has no colour property " + std::string(property));
    }
}

void Gradient::AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) {
    const Rect up = frame.ScreenRectUnturned();
    if (up.width <= 0.0f || up.height <= 0.0f) {
        return;
    }
    // With y up, Bottom() is the larger y and so the upper edge on screen.
    const float top = context.outputHeight - up.Bottom();
    // Whole-pixel band edges, so that neighbouring bands neither overlap nor leave seams.
    float previous = std::round(top);
    for (int i = 0; i < BANDS; ++i) {
        const float next = std::round(top + up.height * static_cast<float>(i + 1) / BANDS);
        // Rects under 48 pixels high have bands that round to nothing: at 24 pixels each band is
        // half a pixel, so about half are skipped.
        if (next <= previous) {
            continue;
        }
        // Sampled at the band's middle, so t runs from about 0.01 to 0.99.
        const float t = (static_cast<float>(i) + 0.5f) / BANDS;
        Color band = mTop + (mBottom - mTop) * t;
        band = band * color;
        context.list.Add(DrawCommand::Fill({up.x, previous, up.width, next - previous}, band));
        previous = next;
    }
}

}  // namespace vorlix
