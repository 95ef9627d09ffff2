/*
 * Adds one sprite command for the frame, cropped when partly filled and left out when the fill is
 * 0.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

void Image::setFillAmount(float amount) {
    // std::clamp would let NaN through, so it is tested first.
    mFillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::AddDrawCommands(UiDrawContext& context, const UiFrame& frame, const Color& color) {
    if (mFillAmount <= 0.0f) {
        return;
    }
    DrawCommand command = context.SpriteCommand(frame, mSprite, color);
    if (mFillAmount < 1.0f) {
        command.Cropped(FillCrop(mFillMethod, mFillOrigin, mFillAmount));
    }
    context.list.Add(command);
}

}  // namespace vorlix
