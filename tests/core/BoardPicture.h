#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GameplayModel.h"
#include "core/TeleportField.h"
#include "core/WallField.h"

namespace vorlix::testing {

// Builds a model from a picture, top row first: '.' empty, 'W' wall, 'T' teleport (the first
// two are linked), '0'..'9' the start cell of that block, 'a'/'b' a teleport on which block
// 0/1 starts. Blocks are listed in id order.
inline std::shared_ptr<GameplayModel> ModelFromPicture(const std::vector<std::string>& rows,
                                                       int levelID = 1) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows.front().size());
    auto map = std::make_unique<Map>(Coords{width, height});
    std::vector<TeleportField*> teleports;
    std::vector<std::pair<int, Coords>> blocks;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const char c = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
            if (c == 'W') {
                map->SetField<WallField>({x, y});
            } else if (c == 'T' || c == 'a' || c == 'b') {
                teleports.push_back(&map->SetField<TeleportField>({x, y}));
                if (c != 'T') {
                    blocks.emplace_back(c - 'a', Coords{x, y});
                }
            } else if (c >= '0' && c <= '9') {
                blocks.emplace_back(c - '0', Coords{x, y});
            }
        }
    }
    if (teleports.size() == 2) {
        teleports[0]->SetSecondTeleport(teleports[1]);
        teleports[1]->SetSecondTeleport(teleports[0]);
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, position] : blocks) {
        map->AddMovable(id, position);
    }
    return std::make_shared<GameplayModel>(levelID, std::move(map), std::nullopt);
}

}  // namespace vorlix::testing
