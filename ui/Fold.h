#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

// The element the screen transition grows over the board: two images whose shapes and
// placement are the scene's; the code drives only the fold's scale, the halves' colours and
// alpha, and whether it is shown.
class Fold : public Component {
public:
    Fold() = default;

    Image* oldHalf() const { return mOldHalf.get(); }
    void setOldHalf(Image* image) { mOldHalf = image; }
    Image* newHalf() const { return mNewHalf.get(); }
    void setNewHalf(Image* image) { mNewHalf = image; }

    // The fold's own rectangle, looked up on first use.
    RectTransform* cachedTransform();

    // Replaces the alpha of both halves' colours, keeping red, green and blue.
    void SetAlpha(float alpha);

private:
    Ref<Image> mOldHalf;
    Ref<Image> mNewHalf;
    Ref<RectTransform> mTransform;
};

}  // namespace vorlix
