#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/GameplayModel.h"
#include "levels/GeneratedData.h"

namespace vorlix {

enum class LevelSource { Handcrafted, Baked, Generated };

// A level as the game would deliver it, with where it came from.
struct DeliveredLevel {
    LevelSource source = LevelSource::Generated;
    std::shared_ptr<GameplayModel> model;
    // The generation behind a baked or searched level (its seed and statistics).
    std::optional<GeneratedData> data;
    // The index of the delivered try for a searched level, from 0; -1 otherwise.
    std::int32_t tryIndex = -1;
};

}  // namespace vorlix
