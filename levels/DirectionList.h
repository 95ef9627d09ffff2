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
    constexpr void Add(Coords direction) {
        assert(mCount < mItems.size());
        mItems[mCount++] = direction;
    }

    constexpr std::size_t size() const { return mCount; }
    constexpr bool empty() const { return mCount == 0; }
    constexpr Coords operator[](std::size_t index) const { return mItems[index]; }
    constexpr const Coords* begin() const { return mItems.data(); }
    constexpr const Coords* end() const { return mItems.data() + mCount; }

private:
    std::array<Coords, 4> mItems{};
    std::size_t mCount = 0;
};

}  // namespace vorlix
