#pragma once

#include "board/FieldView.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"

namespace vorlix {

class Map;

// A wall: always counts as painted, so it is never previewed or painted.
class WallFieldView : public FieldView {
public:
    WallFieldView() = default;
    // A copy of a template that has its joins gets its own (the copy's Refs follow them).
    WallFieldView(const WallFieldView& other)
        : FieldView(other), mRightJoin(other.mRightJoin), mUpJoin(other.mUpJoin) {}

    bool filled() const override { return true; }

    // How far a wall on the board's edge reaches past it, in tiles: beyond its rounded
    // corners (a fifth of a tile), so that where it meets the edge no strip of the board
    // shows between its corners and the page.
    static constexpr float EDGE_REACH = 0.2f;

    // Sizes the wall at its position on `map`: reaching past every edge of the board it lies
    // on, one tile otherwise; and joined to the walls beside and above it. Call after
    // setPosition and after the wall has its colour.
    void FitToBoard(const Map& map);

    // The tiles that join this wall to the wall on its right and to the one above, from
    // centre to centre: without them the rounded corners of walls that meet leave the board
    // showing between them, a small star where four meet. Null while there is none.
    Image* rightJoin() const { return Shown(mRightJoin); }
    Image* upJoin() const { return Shown(mUpJoin); }

    // Gives a template both joins, hidden, so that its copies never make one while a board is
    // being built. Call once the wall has its sprite.
    void AddJoins();

private:
    static Image* Shown(const Ref<Image>& join);
    Image& Join(Ref<Image>& join, const char* name);
    void PlaceJoin(Ref<Image>& join, const char* name, bool shown, Vector2 size, Vector2 at);

    // From the template, or made on first need and kept with the pooled wall.
    Ref<Image> mRightJoin;
    Ref<Image> mUpJoin;
};

}  // namespace vorlix
