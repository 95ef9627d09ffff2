#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vorlix {

// The game's keys of a scripted session's `state` line.
class GameState {
public:
    GameState() = delete;

    // `level` (the hub model's level number or null), `board` (the board dump, top row first),
    // `fillRate`, and the switches of the screen swap and the swipe input.
    static void Write(nlohmann::json& state);
};

}  // namespace vorlix
