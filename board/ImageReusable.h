/*
 * Gives a pooled entry quick access to its image and rectangle.
 */
#pragma once

#include "board/Reusable.h"
#include "platform/ui/Image.h"

namespace vorlix {

// A pooled plain image.
class ImageReusable : public Reusable {
public:
    ImageReusable() = default;
    // The cached image is not copied; a copy finds its own.
    ImageReusable(const ImageReusable& other) : Reusable(other) {}

    RectTransform* rectTransform() { return Transform(); }
    Image* image();

private:
    Ref<Image> mImage;
};

}  // namespace vorlix
