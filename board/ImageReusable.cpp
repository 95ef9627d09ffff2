/*
 * Finds the Image on first use and keeps it for later calls.
 */
#include "board/ImageReusable.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"

namespace vorlix {

Image* ImageReusable::image() {
    if (!mImage) {
        mImage = GetComponent<Image>();
    }
    return mImage.get();
}

}  // namespace vorlix
