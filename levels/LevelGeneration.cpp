#include "levels/LevelGeneration.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/Math.h"
#include "platform/Random.h"

namespace vorlix {

namespace {

constexpr std::array<Coords, 4> POSSIBLE_MOVE_ORDER{Coords::right, Coords::left, Coords::up,
                                                    Coords::down};
constexpr std::array<Coords, 4> NEIGHBOUR_ORDER{Coords::left, Coords::right, Coords::up,
                                                Coords::down};

bool IsPlayable(const Field* field) {
    return field != nullptr && (field->canSetMovable() | (field->movable() != nullptr));
}

}  // namespace

GeneratedData LevelGeneration::InternalGenerateLevel(std::int32_t levelID, std::int32_t tryID) {
    return InternalGenerateLevelFromSeed(levelID, GetSeed(levelID, tryID));
}

GeneratedData LevelGeneration::InternalGenerateLevelFromSeed(std::int32_t levelID,
                                                             std::int32_t seed) {
    Random& random = Random::Shared();
    random.Seed(seed);
    GeneratedData data;
    data.seed = seed;

    const std::int32_t width = random.Range(MIN_WIDTH, MAX_WIDTH + 1);
    const std::int32_t height = random.Range(std::max(MIN_HEIGHT, width + 2), MAX_HEIGHT + 1);
    auto ownedMap = std::make_unique<Map>(Coords(width, height));
    Map& map = *ownedMap;

    AddRandomWall(map);
    AddRandomWall(map);
    if (Math::Random(THIRD_WALL_PROBABILITY)) {
        AddRandomWall(map);
    }
    AddRandomMovable(map, 0);
    if (Math::Random(SECOND_MOVABLE_PROBABILITY)) {
        AddRandomMovable(map, 1);
    }

    // Every move paints at least one cell, so the area bounds the solution's length.
    const auto maxMoves = static_cast<std::size_t>(map.area());
    std::vector<Coords> solution;
    solution.reserve(maxMoves);
    data.moves.reserve(maxMoves);
    data.model = std::make_shared<GameplayModel>(levelID, std::move(ownedMap), std::move(solution));
    GameplayModel& model = *data.model;
    std::vector<Coords>& recorded = *model.solution();

    bool teleportPlaced = false;
    for (;;) {
        const DirectionList possible = FindPossibleMoves(map);
        if (possible.empty()) {
            break;
        }
        const Coords direction = possible[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(possible.size())))];
        if (!teleportPlaced && Math::Random(TELEPORT_PROBABILITY)) {
            // The first listed block moves first, so it steps onto the new teleport and jumps.
            const Coords first = map.movables().front()->position() + direction;
            teleportPlaced = AddRandomTeleport(map, first) != nullptr;
        }
        const std::int32_t steps = model.Move(direction);
        data.moves.push_back(direction);
        recorded.push_back(direction);
        if (steps == 1) {
            ++data.aloneMoveCount;
        }
    }

    FillWithWalls(map);
    data.fillCountByID = CalculateFillCount(map);
    model.Reset();
    // CalculateEmptyFields and CalculateCorridorsCount in one pass over the board.
    const PlayableCounts counts = CountPlayable(map);
    data.emptyFieldsCount = counts.playable;
    data.corridorFieldsCount = counts.corridors;
    return data;
}

WallField* LevelGeneration::AddRandomWall(Map& map) {
    Random& random = Random::Shared();
    const Coords size = map.size();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::int32_t x = 1 + random.Range(0, size.x - 2);
        const std::int32_t y = 1 + random.Range(0, size.y - 2);
        const Field* field = map.GetField({x, y});
        if (field != nullptr && field->type() == FieldType::Empty) {
            return &map.SetField<WallField>({x, y});
        }
    }
    return nullptr;
}

Movable* LevelGeneration::AddRandomMovable(Map& map, std::int32_t id) {
    Random& random = Random::Shared();
    const Coords size = map.size();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::int32_t x = random.Range(0, size.x);
        const std::int32_t y = random.Range(0, size.y);
        const Field* field = map.GetField({x, y});
        if (field != nullptr && field->canSetMovable()) {
            return &map.AddMovable(id, {x, y});
        }
    }
    return nullptr;
}

DirectionList LevelGeneration::FindPossibleMoves(const Map& map) {
    // Asked at every step of a play-through. A direction found open for one block is not asked
    // again for the next: each ask is a virtual call on a cell, the bulk of a try's cost.
    unsigned open = 0;
    for (const Movable* movable : map.movables()) {
        const Field* standing = movable->field();
        if (standing == nullptr) {
            continue;
        }
        const Coords position = standing->position();
        for (std::size_t i = 0; i < POSSIBLE_MOVE_ORDER.size(); ++i) {
            if ((open >> i) & 1u) {
                continue;
            }
            const Field* target = map.GetField(position + POSSIBLE_MOVE_ORDER[i]);
            if (target != nullptr && target->canSetMovable()) {
                open |= 1u << i;
            }
        }
    }
    DirectionList possible;
    for (std::size_t i = 0; i < POSSIBLE_MOVE_ORDER.size(); ++i) {
        if ((open >> i) & 1u) {
            possible.Add(POSSIBLE_MOVE_ORDER[i]);
        }
    }
    return possible;
}

std::vector<Field*> LevelGeneration::FindEmptyFields(const Map& map) {
    std::vector<Field*> fields;
    FindEmptyFields(map, fields);
    return fields;
}

void LevelGeneration::FindEmptyFields(const Map& map, std::vector<Field*>& out) {
    out.clear();
    for (Field* field : map.board()) {
        if (field->canSetMovable()) {
            out.push_back(field);
        }
    }
}

TeleportField* LevelGeneration::AddRandomTeleport(Map& map, Coords firstCoords) {
    // Neither test draws, so testing the cheap one first changes no level.
    const Field* first = map.GetField(firstCoords);
    if (first == nullptr || !first->canSetMovable()) {
        return nullptr;
    }
    // Reused between calls: a play-through may try for a teleport at many steps.
    thread_local std::vector<Field*> candidates;
    FindEmptyFields(map, candidates);
    if (candidates.size() < 3) {
        return nullptr;
    }
    std::erase(candidates, first);
    for (const Coords offset : NEIGHBOUR_ORDER) {
        if (const Field* neighbour = map.GetField(firstCoords + offset)) {
            std::erase(candidates, neighbour);
        }
    }
    if (candidates.size() < 3) {
        return nullptr;
    }

    TeleportField& teleport = map.SetField<TeleportField>(firstCoords);
    const auto index = static_cast<std::size_t>(
        Random::Shared().Range(0, static_cast<std::int32_t>(candidates.size())));
    TeleportField& twin = map.SetField<TeleportField>(candidates[index]->position());
    teleport.SetSecondTeleport(&twin);
    twin.SetSecondTeleport(&teleport);
    return &teleport;
}

std::int32_t LevelGeneration::FillWithWalls(Map& map) {
    std::int32_t added = 0;
    const Coords size = map.size();
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            if (!map.GetField({x, y})->filled()) {
                map.SetField<WallField>({x, y});
                ++added;
            }
        }
    }
    return added;
}

std::vector<std::int32_t> LevelGeneration::CalculateFillCount(const Map& map) {
    // One entry per block id from 0 to the largest; with the usual ids 0, 1, … that is one
    // per block. Sized by id, not by count, so a board missing block 0 cannot index past the
    // end.
    std::int32_t largestID = -1;
    for (const Movable* movable : map.movables()) {
        largestID = std::max(largestID, movable->id());
    }
    // Counted one slot up so that unpainted cells and walls (id -1) land in slot 0, without a
    // branch per cell.
    thread_local std::vector<std::int32_t> slots;
    slots.assign(static_cast<std::size_t>(largestID + 2), 0);
    for (const Field* field : map.board()) {
        const std::int32_t id = field->fillID();
        const std::int32_t slot = id <= largestID ? id + 1 : 0;
        ++slots[static_cast<std::size_t>(std::max(slot, 0))];
    }
    return std::vector<std::int32_t>(slots.begin() + 1, slots.end());
}

std::int32_t LevelGeneration::CalculateEmptyFields(const Map& map) {
    std::int32_t count = 0;
    for (const Field* field : map.board()) {
        count += IsPlayable(field) ? 1 : 0;
    }
    return count;
}

std::int32_t LevelGeneration::CalculateCorridorsCount(const Map& map) {
    return CountPlayable(map).corridors;
}

LevelGeneration::PlayableCounts LevelGeneration::CountPlayable(const Map& map) {
    // Each cell's playability is asked once, then its neighbours are looked up in the grid of
    // answers, padded by one cell all round so that off-board neighbours read as not playable.
    const Coords size = map.size();
    const std::int32_t stride = size.y + 2;
    thread_local std::vector<unsigned char> playable;
    playable.assign(static_cast<std::size_t>((size.x + 2) * stride), 0);
    const auto cell = [stride](std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>((x + 1) * stride + (y + 1));
    };
    const auto board = map.board();
    PlayableCounts counts;
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            const unsigned char isPlayable =
                IsPlayable(board[static_cast<std::size_t>(x * size.y + y)]) ? 1 : 0;
            playable[cell(x, y)] = isPlayable;
            counts.playable += isPlayable;
        }
    }
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            const int neighbours = playable[cell(x - 1, y)] + playable[cell(x + 1, y)] +
                                   playable[cell(x, y + 1)] + playable[cell(x, y - 1)];
            counts.corridors += playable[cell(x, y)] & static_cast<int>(neighbours < 3);
        }
    }
    return counts;
}

}  // namespace vorlix
