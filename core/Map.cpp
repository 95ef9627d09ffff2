/*
 * Builds the board in reusable slots and keeps three views of it in step: the cell pointers, the
 * state bytes and the block list. Rebuild resets all three, Store swaps a single cell, and
 * AddMovable lists and places a block. The fill figures and the dump are computed from the cells
 * on each call.
 */
#include "core/Map.h"

#include <algorithm>

#include "platform/base/Log.h"

namespace vorlix {

Map::Map(Coords size) {
    mMovables.reserve(2);  // a level holds one or two blocks
    Rebuild(size);
}

void Map::Rebuild(Coords size) {
    mSize = size;
    const auto cells = static_cast<std::size_t>(std::max(0, Coords::Area(size)));
    // Every cell replaced once at most, a few more for walls and teleports, and the blocks.
    const std::size_t slots = 2 * cells + 8;
    // A 5 by 6 board has 30 cells and needs 68 slots; a later 5 by 5 board needs 58 and reuses
    // them.
    if (slots > mSlotCount) {
        mSlots = std::unique_ptr<Slot[]>(new Slot[slots]);  // uninitialised, as before
        mSlotCount = slots;
    }
    // Cells and blocks are trivially destructible, so their slots can be overwritten without
    // destroying anything. Pointers to them from before this call become invalid.
    mSlotsUsed = 0;
    mOverflow.reset();
    mMovables.clear();
    mBoard.resize(cells);  // every entry is written below
    // For 5 by 6 this is 7 * 8 + 8 = 64 bytes, all zero, so the border can never be entered.
    mCellStates.assign(
        static_cast<std::size_t>(std::max(0, size.x + 2) * std::max(0, size.y + 2)) + STATE_SLACK,
        0);
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            Field& field = New<EmptyField>();
            field.mPosition = {x, y};
            // Cells point into mCellStates, so it must not be resized while they are in use.
            field.mState = &mCellStates[StateIndex({x, y})];
            *field.mState = Field::ENTERABLE;
            mBoard[static_cast<std::size_t>(x * size.y + y)] = &field;
        }
    }
}

void Map::Store(Field& field, Coords position) {
    Field*& slot = mBoard[static_cast<std::size_t>(position.x * mSize.y + position.y)];
    Field* old = slot;
    // The dropped cell no longer speaks for the board.
    old->mState = nullptr;
    field.mState = &mCellStates[StateIndex(position)];
    if (old->movable() != nullptr) {
        field.SetMovable(old->movable());
    }
    slot = &field;
    // Also corrects the block's position: when it was linked above, the new cell still stood at
    // (0, 0).
    field.setPosition(position);
    // Needed even without a block: a new wall has to clear the ENTERABLE flag left by the old
    // cell.
    field.PublishState();
}

void Map::AddMovable(Movable& movable, Coords position) {
    // Adding a listed block again only moves it, and it keeps its place in the processing order.
    if (std::find(mMovables.begin(), mMovables.end(), &movable) == mMovables.end()) {
        mMovables.push_back(&movable);
    }
    GetField(position)->SetMovable(&movable);
}

std::int32_t Map::fillCount() const {
    std::int32_t count = 0;
    for (const Field* field : mBoard) {
        count += field->filled() ? 1 : 0;
    }
    return count;
}

float Map::fillRate() const {
    // With 4 walls and 11 painted cells among 30 this is 15 / 30 = 0.5.
    return static_cast<float>(fillCount()) / static_cast<float>(area());
}

std::string Map::Dump() const {
    std::string text;
    text.reserve(static_cast<std::size_t>((mSize.x + 1) * std::max(0, mSize.y)));
    // Rows run downwards from the highest y because y grows upward.
    for (std::int32_t y = mSize.y - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < mSize.x; ++x) {
            text += GetField({x, y})->ToString();
        }
        text += '\n';
    }
    return text;
}

void Map::Print() const {
    Log::Info(Dump());
}

}  // namespace vorlix
