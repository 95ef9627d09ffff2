/*
 * Tints each front image with the level's background colour, passing over references that no
 * longer hold an image.
 */
#include "board/TeleportFieldView.h"

#include "platform/ui/Image.h"

namespace vorlix {

void TeleportFieldView::SetColors(const ColorConfig& colorConfig) {
    for (const Ref<Image>& image : mFrontImages) {
        if (Image* front = image.get()) {
            front->setColor(colorConfig.backgroundColor);
        }
    }
}

}  // namespace vorlix
