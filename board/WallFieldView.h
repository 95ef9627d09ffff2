#pragma once

#include "board/FieldView.h"

namespace vorlix {

// A wall: always counts as painted, so it is never previewed or painted.
class WallFieldView : public FieldView {
public:
    WallFieldView() = default;
    WallFieldView(const WallFieldView& other) : FieldView(other) {}

    bool filled() const override { return true; }

    // How far a wall on the board's edge reaches past it, in tiles: beyond its rounded
    // corners (a fifth of a tile), so that where it meets the edge no strip of the board
    // shows between its corners and the page.
    static constexpr float EDGE_REACH = 0.2f;

    // Sizes the wall at its position for a board of `boardSize` cells: reaching past every
    // edge of the board it lies on, one tile otherwise. Call after setPosition.
    void FitToBoard(Coords boardSize);
};

}  // namespace vorlix
