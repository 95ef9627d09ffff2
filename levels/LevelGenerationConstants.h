#pragma once

#include <cstdint>

namespace vorlix {

// The generator's tuning. The level supply components derive from this so that the values
// read as LevelGenerator::MIN_WIDTH as well as LevelGeneration::MIN_WIDTH.
struct LevelGenerationConstants {
    static constexpr std::int32_t MIN_WIDTH = 4;
    static constexpr std::int32_t MAX_WIDTH = 5;
    static constexpr std::int32_t MIN_HEIGHT = 6;
    static constexpr std::int32_t MAX_HEIGHT = 8;
    static constexpr float SECOND_MOVABLE_PROBABILITY = 0.75f;
    static constexpr float THIRD_WALL_PROBABILITY = 0.75f;
    static constexpr float TELEPORT_PROBABILITY = 0.1f;
};

}  // namespace vorlix
