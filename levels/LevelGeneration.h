#pragma once

#include <cstdint>
#include <vector>

#include "core/Coords.h"
#include "core/Map.h"
#include "core/Movable.h"
#include "core/TeleportField.h"
#include "core/WallField.h"
#include "levels/DirectionList.h"
#include "levels/GeneratedData.h"
#include "levels/LevelGenerationConstants.h"

namespace vorlix {

// Generation of one level from a level number and a seed. Every draw comes from the shared
// generator, in a fixed order, so a seed always gives the same level; changing the order of
// the draws below changes every generated level and invalidates the baked seed table.
class LevelGeneration : public LevelGenerationConstants {
public:
    LevelGeneration() = delete;

    // levelID * 100 + tryID, wrapping in 32 bits: tries from 100 on reuse the next level's
    // seeds.
    static constexpr std::int32_t GetSeed(std::int32_t levelID, std::int32_t tryID) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(levelID) * 100u +
                                         static_cast<std::uint32_t>(tryID));
    }

    static GeneratedData InternalGenerateLevel(std::int32_t levelID, std::int32_t tryID);
    static void InternalGenerateLevel(std::int32_t levelID, std::int32_t tryID,
                                      GeneratedData& data);
    // Re-seeds the shared generator, builds a board, plays it through, walls in what was never
    // painted and returns the level reset to its start state.
    static GeneratedData InternalGenerateLevelFromSeed(std::int32_t levelID, std::int32_t seed);
    // The same generation into `data`, overwriting it. When nobody else holds data's model
    // (and nothing listens to it) its board and lists are rebuilt in place, so a search that
    // keeps one GeneratedData between tries allocates nothing per try; otherwise the model is
    // let go and a new one is made.
    static void InternalGenerateLevelFromSeed(std::int32_t levelID, std::int32_t seed,
                                              GeneratedData& data);

    // A wall on a random inner cell (never the border); nullptr after 10 misses.
    static WallField* AddRandomWall(Map& map);
    // Block `id` on a random free cell; nullptr after 10 misses.
    static Movable* AddRandomMovable(Map& map, std::int32_t id);
    // The directions (right, left, up, down order) in which at least one block can step.
    // Teleport jumps are not considered.
    static DirectionList FindPossibleMoves(const Map& map);
    // Cells a block could enter, column by column.
    static std::vector<Field*> FindEmptyFields(const Map& map);
    static void FindEmptyFields(const Map& map, std::vector<Field*>& out);
    // A teleport at `firstCoords` and its twin on a random free cell not next to it; nullptr
    // (and no draw) when there is no room for the pair.
    static TeleportField* AddRandomTeleport(Map& map, Coords firstCoords);
    // Turns every unpainted cell into a wall; returns how many.
    static std::int32_t FillWithWalls(Map& map);
    // Painted cells per block id (walls count nowhere).
    static std::vector<std::int32_t> CalculateFillCount(const Map& map);
    static void CalculateFillCount(const Map& map, std::vector<std::int32_t>& out);
    // Cells a block can enter or stands on.
    static std::int32_t CalculateEmptyFields(const Map& map);
    // Playable cells with fewer than three playable neighbours.
    static std::int32_t CalculateCorridorsCount(const Map& map);

private:
    struct PlayableCounts {
        std::int32_t playable = 0;
        std::int32_t corridors = 0;
    };
    static PlayableCounts CountPlayable(const Map& map);
};

}  // namespace vorlix
