#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/services/games/LeaderboardScreen.h"
#include "platform/services/games/OnlineRequests.h"

namespace vorlix {

// Gathers what the online leaderboard screen shows, one request after another: the top ten,
// the player's neighbourhood (after the top ten, without repeating it), the history for the
// chart and a "Link a device" code. A server out of reach gives a screen that says so.
class OnlineLeaderboardFetch {
public:
    static constexpr const char* OFFLINE_NOTE = "Offline: the leaderboard cannot be reached now";
    static constexpr const char* LINK_NOTE = "Link a device: ";

    struct Result {
        LeaderboardScreen::Content content;
        // The player's rank, when the server said it.
        std::optional<std::int64_t> rank;
    };

    static void Run(OnlineRequests& requests, std::int64_t account, const std::string& name,
                    std::optional<std::int64_t> best, std::function<void(Result)> done);
};

}  // namespace vorlix
