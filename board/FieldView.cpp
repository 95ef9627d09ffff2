/*
 * Supplies the defaults for cell views: painting only sets a flag, and previews are refused.
 * Placing a view stores its cell and moves its rectangle, which is looked up on first use and then
 * kept.
 */
#include "board/FieldView.h"

#include "board/ViewConfig.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void FieldView::Fill(Coords, const ColorConfig&, std::int32_t) {
    mFilled = true;
}

bool FieldView::MockFill(Coords, const ColorConfig&, std::int32_t, float) {
    return false;
}

void FieldView::Reset() {
    mPosition = Coords::zero;
    mFilled = false;
}

void FieldView::setPosition(Coords position) {
    mPosition = position;
    if (RectTransform* rect = rectTransform()) {
        // Cell (2, 3) lands at two and three tile sizes from the anchor.
        rect->setAnchoredPosition(position * ViewConfig::TILE_SIZE);
    }
}

RectTransform* FieldView::rectTransform() {
    if (!mRectTransform) {
        mRectTransform = RectTransform::Of(gameObject());
    }
    return mRectTransform.get();
}

}  // namespace vorlix
