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

}  // namespace vorlix
