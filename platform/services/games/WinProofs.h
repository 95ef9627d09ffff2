#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlix {

// Takes the proof of a won level, the swipes that won it by name ("up", "down", "left",
// "right"), to a leaderboard that replays them. Implemented by game services that prove
// scores; the game finds it beside the services and reports through it when it is there.
class WinProofs {
public:
    virtual ~WinProofs() = default;
    virtual void ReportWin(std::int32_t levelID, std::vector<std::string> moves) = 0;
};

}  // namespace vorlix
