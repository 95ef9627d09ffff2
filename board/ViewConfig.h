#pragma once

namespace vorlix {

class ViewConfig {
public:
    // Distance between neighbouring cell centres on the board, in UI units.
    static constexpr float TILE_SIZE = 130.0f;
};

}  // namespace vorlix
