#include "board/WallFieldView.h"

#include "board/ViewConfig.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

void WallFieldView::FitToBoard(Coords boardSize) {
    RectTransform* rect = rectTransform();
    if (rect == nullptr) {
        return;
    }
    const Coords at = position();
    const float tile = ViewConfig::TILE_SIZE;
    const float reach = tile * EDGE_REACH;
    const float left = at.x == 0 ? reach : 0.0f;
    const float right = at.x == boardSize.x - 1 ? reach : 0.0f;
    const float bottom = at.y == 0 ? reach : 0.0f;
    const float top = at.y == boardSize.y - 1 ? reach : 0.0f;
    // Pooled walls come back from other boards: the size is set every time.
    rect->setSizeDelta({tile + left + right, tile + bottom + top});
    rect->setAnchoredPosition(at * tile + Vector2{(right - left) * 0.5f, (top - bottom) * 0.5f});
}

}  // namespace vorlix
