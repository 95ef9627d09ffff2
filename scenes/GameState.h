#pragma once

#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace vorlix {

class Engine;

// The game's keys of a scripted session's `state` line.
class GameState {
public:
    GameState() = delete;

    // `level` (the hub model's level number or null), `board` (the board dump, top row first),
    // `fillRate`, the switches of the screen swap and the swipe input, `hud` (menu shown, win
    // state, the selector's level), `hints` (available, shown, the next move's index, still on
    // the path), `sound` (on as applied to the master volume), `services` (signed in, the
    // leaderboard screen open, the last score stored, the cloud copy's level or null, and
    // `online`: the server's address, the account, its rank and what waits to go up, or null
    // with the local services) and `dialog` (the title and message of the dialog on screen, or
    // null).
    static void Write(const Engine& engine, nlohmann::json& state);
    // Write for `engine`, as a session's state provider.
    static std::function<void(nlohmann::json&)> Provider(const Engine& engine);
};

}  // namespace vorlix
