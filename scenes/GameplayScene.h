#pragma once

#include <vector>

#include "screen/ColorConfig.h"
#include "levels/BakeLevelData.h"
#include "levels/LevelGenerationConstants.h"

namespace vorlix {

class Scene;

// The gameplay scene: the level supply and flow, the board's colours, templates and pools,
// the screen container with its fold, the input surface, and the tutorial overlays.
class GameplayScene {
public:
    GameplayScene() = delete;

    // The board is 5 x 8 cells at most: 650 x 1040 units, scaled to fill the portrait canvas
    // with room for the HUD above and below.
    static constexpr float BOARD_SCALE = 1.25f;
    // The most any level has, generated or handcrafted: cells (the generator's largest size),
    // blocks and teleports. A solution paints at least one cell a move, so it has at most as
    // many moves, and as many hint arrows, as the board has cells.
    static constexpr int LARGEST_BOARD_CELLS =
        LevelGenerationConstants::MAX_WIDTH * LevelGenerationConstants::MAX_HEIGHT;
    static constexpr int MOST_BLOCKS = 2;
    static constexpr int MOST_TELEPORTS = 2;
    // A fold shows the board leaving and the one arriving: the pools are warmed for both.
    static constexpr int BOARDS_AT_ONCE = 2;

    static void Build(Scene& scene, const BakeLevelData& bakedSeeds);

    // The colour sets the levels cycle through, one mood each.
    static std::vector<ColorConfig> ColorSets();
};

}  // namespace vorlix
