/*
 * Looks up the rectangle and image on its own object once, at creation, and passes colours and
 * sizes on to them. The setters for a level log a warning when a component is missing; reading or
 * restoring a look does so silently.
 */
#include "board/Background.h"

#include "board/ViewConfig.h"
#include "platform/base/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void Background::OnCreated() {
    mRectTransform = GetComponent<RectTransform>();
    mImage = GetComponent<Image>();
}

void Background::SetColor(Color color) {
    if (Image* image = mImage.get()) {
        image->setColor(color);
    } else {
        Log::Warning("Background: no image to colour");
    }
}

void Background::SetSize(Coords size) {
    if (RectTransform* rect = mRectTransform.get()) {
        rect->setSize(size * ViewConfig::TILE_SIZE);
    } else {
        Log::Warning("Background: no rectangle to size");
    }
}

Background::Look Background::look() const {
    const Image* image = mImage.get();
    const RectTransform* rect = mRectTransform.get();
    return {image != nullptr ? image->color() : Color::White(),
            rect != nullptr ? rect->size() : Vector2{}};
}

void Background::setLook(const Look& look) {
    if (Image* image = mImage.get()) {
        image->setColor(look.color);
    }
    if (RectTransform* rect = mRectTransform.get()) {
        rect->setSize(look.size);
    }
}

}  // namespace vorlix
