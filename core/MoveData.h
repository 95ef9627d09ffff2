#pragma once

#include "core/Coords.h"

namespace vorlix {

class Movable;

// One step or teleport jump of one block during a swipe.
struct MoveData {
    Movable* movable = nullptr;
    Coords from;
    Coords to;
    Coords direction;  // the swipe direction, also for a jump

    MoveData() = default;
    MoveData(Movable* movable_, Coords from_, Coords to_, Coords direction_)
        : movable(movable_), from(from_), to(to_), direction(direction_) {}
};

}  // namespace vorlix
