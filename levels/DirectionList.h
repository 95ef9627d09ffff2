#pragma once

#include <array>
#include <cassert>
#include <cstddef>

#include "core/Coords.h"

namespace vorlix {

// At most the four unit directions, kept in place: the generator asks for the possible moves
// at every step of a play-through, and this keeps that free of allocations.
class DirectionList {
public:
    void Add(Coords direction) {
        assert(mCount < mItems.size());
        mItems[mCount++] = direction;
    }

    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    Coords operator[](std::size_t index) const { return mItems[index]; }
    const Coords* begin() const { return mItems.data(); }
    const Coords* end() const { return mItems.data() + mCount; }

private:
    std::array<Coords, 4> mItems{};
    std::size_t mCount = 0;
};

}  // namespace vorlix
