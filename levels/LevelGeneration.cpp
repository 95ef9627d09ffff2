#include "levels/LevelGeneration.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "core/Math.h"
#include "platform/base/Random.h"

namespace vorlix {

namespace {

constexpr std::array<Coords, 4> POSSIBLE_MOVE_ORDER{Coords::right, Coords::left, Coords::up,
                                                    Coords::down};

// The possible-move list for each set of open directions (bit i: POSSIBLE_MOVE_ORDER[i]).
constexpr std::array<DirectionList, 16> POSSIBLE_MOVE_LISTS = [] {
    std::array<DirectionList, 16> lists{};
    for (std::size_t open = 0; open < lists.size(); ++open) {
        for (std::size_t i = 0; i < POSSIBLE_MOVE_ORDER.size(); ++i) {
            if ((open >> i) & 1u) {
                lists[open].Add(POSSIBLE_MOVE_ORDER[i]);
            }
        }
    }
    return lists;
}();

// Calls visit(x, y) for every enterable cell, column by column (x outer, y inner). Reads the
// state grid eight cells at a time: once a play-through is under way few cells are enterable,
// and a test per cell would mostly be a mispredicted branch.
template <typename Visit>
void ForEachEnterable(const Map& map, Visit&& visit) {
    const Coords size = map.size();
    const std::uint8_t* states = map.cellStates().data();
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y0 = 0; y0 < size.y; y0 += 8) {
            const std::size_t first = map.StateIndex({x, y0});
            const std::int32_t count = std::min(8, size.y - y0);
            if constexpr (std::endian::native == std::endian::little) {
                std::uint64_t word = 0;
                // The grid keeps Map::STATE_SLACK readable bytes past its end for this.
                std::memcpy(&word, states + first, sizeof(word));
                word &= 0x0101010101010101ull * Field::ENTERABLE;
                if (count < 8) {
                    word &= (std::uint64_t{1} << (8 * count)) - 1;
                }
                for (; word != 0; word &= word - 1) {
                    visit(x, y0 + std::countr_zero(word) / 8);
                }
            } else {
                for (std::int32_t i = 0; i < count; ++i) {
                    if (states[first + static_cast<std::size_t>(i)] & Field::ENTERABLE) {
                        visit(x, y0 + i);
                    }
                }
            }
        }
    }
}

// Whether a model can be rebuilt in place: held by `data` alone and heard by nobody.
bool CanRebuild(const std::shared_ptr<GameplayModel>& model) {
    return model && model.use_count() == 1 && !model->OnFieldFilled.HasSubscribers() &&
           !model->OnMovableMoved.HasSubscribers() && !model->OnMove.HasSubscribers() &&
           !model->OnEmptyMove.HasSubscribers() && !model->OnWin.HasSubscribers();
}

}  // namespace

GeneratedData LevelGeneration::InternalGenerateLevel(std::int32_t levelID, std::int32_t tryID) {
    return InternalGenerateLevelFromSeed(levelID, GetSeed(levelID, tryID));
}

void LevelGeneration::InternalGenerateLevel(std::int32_t levelID, std::int32_t tryID,
                                            GeneratedData& data) {
    InternalGenerateLevelFromSeed(levelID, GetSeed(levelID, tryID), data);
}

GeneratedData LevelGeneration::InternalGenerateLevelFromSeed(std::int32_t levelID,
                                                             std::int32_t seed) {
    GeneratedData data;
    InternalGenerateLevelFromSeed(levelID, seed, data);
    return data;
}

void LevelGeneration::InternalGenerateLevelFromSeed(std::int32_t levelID, std::int32_t seed,
                                                    GeneratedData& data) {
    Random& random = Random::Shared();
    random.Seed(seed);
    data.seed = seed;
    data.moves.clear();
    data.fillCountByID.clear();
    data.aloneMoveCount = 0;
    data.corridorFieldsCount = 0;
    data.emptyFieldsCount = 0;

    const std::int32_t width = random.Range(MIN_WIDTH, MAX_WIDTH + 1);
    const std::int32_t height = random.Range(std::max(MIN_HEIGHT, width + 2), MAX_HEIGHT + 1);
    const Coords size(width, height);
    const bool rebuild = CanRebuild(data.model);
    std::unique_ptr<Map> ownedMap;
    if (rebuild) {
        data.model->map().Rebuild(size);
    } else {
        data.model.reset();
        ownedMap = std::make_unique<Map>(size);
    }
    Map& map = rebuild ? data.model->map() : *ownedMap;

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
    if (rebuild) {
        data.model->RecordStart(levelID);
    } else {
        std::vector<Coords> solution;
        solution.reserve(maxMoves);
        data.model =
            std::make_shared<GameplayModel>(levelID, std::move(ownedMap), std::move(solution));
    }
    data.moves.reserve(maxMoves);
    GameplayModel& model = *data.model;
    std::vector<Coords>& recorded = *model.solution();
    recorded.reserve(maxMoves);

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
    CalculateFillCount(map, data.fillCountByID);
    model.Reset();
    // CalculateEmptyFields and CalculateCorridorsCount in one pass over the board.
    const PlayableCounts counts = CountPlayable(map);
    data.emptyFieldsCount = counts.playable;
    data.corridorFieldsCount = counts.corridors;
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
        if (map.CanEnter({x, y})) {
            return &map.AddMovable(id, {x, y});
        }
    }
    return nullptr;
}

DirectionList LevelGeneration::FindPossibleMoves(const Map& map) {
    // Asked at every step of a play-through: read from the map's flat state grid, whose border
    // makes the four neighbours of any cell safe to read.
    const std::span<const std::uint8_t> states = map.cellStates();
    const auto stride = static_cast<std::size_t>(map.stateStride());
    unsigned open = 0;
    for (const Movable* movable : map.movables()) {
        if (movable->field() == nullptr) {
            continue;
        }
        const Coords position = movable->position();
        if (!map.OnBoard(position)) {
            for (std::size_t i = 0; i < POSSIBLE_MOVE_ORDER.size(); ++i) {
                open |= map.CanEnter(position + POSSIBLE_MOVE_ORDER[i]) ? 1u << i : 0u;
            }
            continue;
        }
        const std::size_t cell = map.StateIndex(position);
        // Bit i is POSSIBLE_MOVE_ORDER[i]: right, left, up, down.
        open |= static_cast<unsigned>(states[cell + stride] & Field::ENTERABLE) |
                static_cast<unsigned>(states[cell - stride] & Field::ENTERABLE) << 1 |
                static_cast<unsigned>(states[cell + 1] & Field::ENTERABLE) << 2 |
                static_cast<unsigned>(states[cell - 1] & Field::ENTERABLE) << 3;
    }
    return POSSIBLE_MOVE_LISTS[open];
}

std::vector<Field*> LevelGeneration::FindEmptyFields(const Map& map) {
    std::vector<Field*> fields;
    FindEmptyFields(map, fields);
    return fields;
}

void LevelGeneration::FindEmptyFields(const Map& map, std::vector<Field*>& out) {
    out.clear();
    const auto board = map.board();
    const std::int32_t height = map.size().y;
    ForEachEnterable(map, [&](std::int32_t x, std::int32_t y) {
        out.push_back(board[static_cast<std::size_t>(x * height + y)]);
    });
}

TeleportField* LevelGeneration::AddRandomTeleport(Map& map, Coords firstCoords) {
    // Neither test draws, so testing the cheap one first changes no level.
    if (!map.CanEnter(firstCoords)) {
        return nullptr;
    }
    // The free cells, column by column, less the first cell and its neighbours, in one pass.
    // Reused between calls: a play-through may try for a teleport at many steps.
    thread_local std::vector<Field*> candidates;
    candidates.clear();
    std::size_t freeCells = 0;
    const auto board = map.board();
    const std::int32_t height = map.size().y;
    ForEachEnterable(map, [&](std::int32_t x, std::int32_t y) {
        ++freeCells;
        if (Math::Abs(x - firstCoords.x) + Math::Abs(y - firstCoords.y) > 1) {
            candidates.push_back(board[static_cast<std::size_t>(x * height + y)]);
        }
    });
    if (freeCells < 3 || candidates.size() < 3) {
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
    // A cell holding a block is painted, so only an enterable cell can be unpainted.
    std::int32_t added = 0;
    ForEachEnterable(map, [&](std::int32_t x, std::int32_t y) {
        if (!map.GetField({x, y})->filled()) {
            map.SetField<WallField>({x, y});
            ++added;
        }
    });
    return added;
}

std::vector<std::int32_t> LevelGeneration::CalculateFillCount(const Map& map) {
    std::vector<std::int32_t> counts;
    CalculateFillCount(map, counts);
    return counts;
}

void LevelGeneration::CalculateFillCount(const Map& map, std::vector<std::int32_t>& out) {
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
    out.assign(slots.begin() + 1, slots.end());
}

std::int32_t LevelGeneration::CalculateEmptyFields(const Map& map) {
    return CountPlayable(map).playable;
}

std::int32_t LevelGeneration::CalculateCorridorsCount(const Map& map) {
    return CountPlayable(map).corridors;
}

LevelGeneration::PlayableCounts LevelGeneration::CountPlayable(const Map& map) {
    // A cell is playable when its state has a flag (enterable or occupied); the grid's border
    // reads as not playable, so off-board neighbours need no test.
    const Coords size = map.size();
    const std::span<const std::uint8_t> states = map.cellStates();
    const auto stride = static_cast<std::size_t>(map.stateStride());
    PlayableCounts counts;
    for (std::int32_t x = 0; x < size.x; ++x) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            const std::size_t cell = map.StateIndex({x, y});
            const int playable = states[cell] != 0 ? 1 : 0;
            const int neighbours =
                (states[cell - stride] != 0 ? 1 : 0) + (states[cell + stride] != 0 ? 1 : 0) +
                (states[cell + 1] != 0 ? 1 : 0) + (states[cell - 1] != 0 ? 1 : 0);
            counts.playable += playable;
            counts.corridors += playable & static_cast<int>(neighbours < 3);
        }
    }
    return counts;
}

}  // namespace vorlix
