#include "board/WallFieldView.h"

#include "board/ViewConfig.h"
#include "core/Map.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {
namespace {

bool IsWall(const Map& map, Coords at) {
    const Field* field = map.GetField(at);
    return field != nullptr && field->type() == FieldType::Wall;
}

}  // namespace

void WallFieldView::FitToBoard(const Map& map) {
    RectTransform* rect = rectTransform();
    if (rect == nullptr) {
        return;
    }
    const Coords boardSize = map.size();
    const Coords at = position();
    const float tile = ViewConfig::TILE_SIZE;
    const float reach = tile * EDGE_REACH;
    const float left = at.x == 0 ? reach : 0.0f;
    const float right = at.x == boardSize.x - 1 ? reach : 0.0f;
    const float bottom = at.y == 0 ? reach : 0.0f;
    const float top = at.y == boardSize.y - 1 ? reach : 0.0f;
    // Pooled walls come back from other boards: the size is set every time.
    const Vector2 size{tile + left + right, tile + bottom + top};
    rect->setSizeDelta(size);
    const Vector2 offset{(right - left) * 0.5f, (top - bottom) * 0.5f};
    rect->setAnchoredPosition(at * tile + offset);

    // A join spans from this cell's centre to the neighbour's, as wide (or tall) as the wall
    // reaches, so that it also squares the corners past the board's edge. Relative to the
    // wall's centre, which the reach moved off the cell's.
    PlaceJoin(mRightJoin, "RightJoin", IsWall(map, at + Coords::right), {tile, size.y},
              Vector2{tile * 0.5f, 0.0f} - Vector2{offset.x, 0.0f});
    PlaceJoin(mUpJoin, "UpJoin", IsWall(map, at + Coords::up), {size.x, tile},
              Vector2{0.0f, tile * 0.5f} - Vector2{0.0f, offset.y});
}

Image* WallFieldView::Shown(const Ref<Image>& join) {
    Image* image = join.get();
    return image != nullptr && image->gameObject().activeSelf() ? image : nullptr;
}

void WallFieldView::AddJoins() {
    Join(mRightJoin, "RightJoin").gameObject().SetActive(false);
    Join(mUpJoin, "UpJoin").gameObject().SetActive(false);
}

Image& WallFieldView::Join(Ref<Image>& join, const char* name) {
    if (Image* image = join.get()) {
        return *image;
    }
    GameObject& object = engine().CreateObject(name, &gameObject());
    object.AddComponent<RectTransform>();
    // The wall's own rounded sprite, whose rounded ends lie inside the two walls: its long
    // edges then fall on the same pixels as the walls' (a plain square's were a pixel off).
    const Image* wall = GetComponent<Image>();
    Image& image = object.AddComponent<Image>(wall != nullptr ? wall->sprite() : Sprite::None);
    image.setRaycastTarget(false);
    join = &image;
    return image;
}

void WallFieldView::PlaceJoin(Ref<Image>& join, const char* name, bool shown, Vector2 size,
                              Vector2 at) {
    if (!shown) {
        if (Image* image = join.get()) {
            image->gameObject().SetActive(false);
        }
        return;
    }
    Image& image = Join(join, name);
    if (const Image* wall = GetComponent<Image>()) {
        image.setColor(wall->color());
    }
    auto* rect = RectTransform::Of(image.gameObject());
    rect->setSizeDelta(size);
    rect->setAnchoredPosition(at);
    image.gameObject().SetActive(true);
}

}  // namespace vorlix
