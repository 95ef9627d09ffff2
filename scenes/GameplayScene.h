#pragma once

#include <vector>

#include "screen/ColorConfig.h"
#include "levels/BakeLevelData.h"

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
    static constexpr int LARGEST_BOARD_CELLS = 5 * 8;

    static void Build(Scene& scene, const BakeLevelData& bakedSeeds);

    // The colour sets the levels cycle through, one mood each.
    static std::vector<ColorConfig> ColorSets();
};

}  // namespace vorlix
