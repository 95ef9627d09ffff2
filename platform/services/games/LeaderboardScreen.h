#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/games/LeaderboardStore.h"

namespace vorlix {

class Engine;

// The leaderboard's screen of the local game services: an overlay on a canvas of its own,
// drawn over the game. It shows the leaderboard's title, the player's name and best score,
// a chart of the levels completed over time drawn from the report history, and a close
// button; a tap outside the panel closes it too. The dimmed backdrop under the panel takes
// every press, so nothing reaches the board or the HUD while it is open.
class LeaderboardScreen : public Component {
public:
    static constexpr const char* OBJECT_NAME = "LeaderboardScreen";
    static constexpr const char* PANEL = "LeaderboardPanel";
    static constexpr const char* CLOSE_BUTTON = "LeaderboardCloseButton";
    static constexpr const char* TITLE = "Levels completed";
    // Above every canvas of the game.
    static constexpr int SORTING_ORDER = 1000;
    // Bars of the chart at most.
    static constexpr std::size_t MAX_BARS = 24;

    struct Content {
        LeaderboardTexts texts;
        std::string player;
        std::optional<std::int64_t> best;
        // Oldest first.
        std::vector<LeaderboardStore::Report> history;
        // Ranked lines of other players ("1. Ann 50"), drawn under the chart; and one line
        // under them (the "Link a device" code, or why the leaderboard is out of reach).
        std::vector<std::string> rows;
        std::string note;
    };
    static constexpr std::size_t MAX_ROWS = 16;

    // The best score reached by the end of each of MAX_BARS equal spans of time from the
    // first report to the last (when they all share a moment: the best after each of the
    // last MAX_BARS reports).
    static std::vector<std::int64_t> ChartBars(const std::vector<LeaderboardStore::Report>& history);

    // Builds the overlay in the active scene.
    static LeaderboardScreen& Open(Engine& engine, const Content& content);

    // Destroys the overlay at the end of the frame.
    void Close();
};

}  // namespace vorlix
