#include "core/Map.h"

#include <algorithm>

#include "core/TeleportField.h"
#include "platform/Log.h"

namespace vorlix {

namespace {
// Room for every cell, a set of replacements and the blocks in one block of memory.
std::size_t ArenaBytesFor(Coords size) {
    const auto cells = static_cast<std::size_t>(std::max(0, Coords::Area(size)));
    return (cells + cells / 2 + 4) * sizeof(TeleportField) + 4 * sizeof(Movable);
}
}  // namespace

Map::Map(Coords size)
    : mArena(ArenaBytesFor(size)),
      mBoard(static_cast<std::size_t>(std::max(0, Coords::Area(size))), nullptr),
      mSize(size) {
    mMovables.reserve(2);  // a level holds one or two blocks
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            SetField<EmptyField>({x, y});
        }
    }
}

void Map::Store(Field& field, Coords position) {
    Field*& slot = mBoard[static_cast<std::size_t>(position.x * mSize.y + position.y)];
    if (slot != nullptr && slot->movable() != nullptr) {
        field.SetMovable(slot->movable());
    }
    slot = &field;
    field.setPosition(position);
}

void Map::AddMovable(Movable& movable, Coords position) {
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
    return static_cast<float>(fillCount()) / static_cast<float>(area());
}

std::string Map::Dump() const {
    std::string text;
    text.reserve(static_cast<std::size_t>((mSize.x + 1) * std::max(0, mSize.y)));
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
