#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/Coords.h"
#include "core/GameplayModel.h"
#include "levels/BakeLevelData.h"

namespace vorlix::server {

enum class ProofOutcome { Won, NotWon, WonBeforeEnd, OutOfRange };

struct ProofCheck {
    ProofOutcome outcome = ProofOutcome::NotWon;
    // The least time a person needs to play the level this way (see LeastPlaySeconds).
    double leastSeconds = 0;
};

// Replays a win with the game's own level supply and move rule. Levels are built once and
// kept (reset between replays), since building a searched level costs far more than a replay.
class Prover {
public:
    // The least play time of a level: its fold transition (input is off until it ends), a
    // glide for each swipe, and the win mark before the next level can be opened.
    static constexpr double FOLD_SECONDS = 0.6;
    static constexpr double GLIDE_SECONDS = 0.1;
    static constexpr double WIN_MARK_SECONDS = 1.0;
    static double LeastPlaySeconds(std::size_t moves) {
        return FOLD_SECONDS + GLIDE_SECONDS * static_cast<double>(moves) + WIN_MARK_SECONDS;
    }

    Prover(BakeLevelData table, std::int32_t maxLevel, std::size_t cacheLimit = 4096);

    ProofCheck Check(std::int32_t levelID, const std::vector<Coords>& moves);
    std::int32_t maxLevel() const { return mMaxLevel; }

private:
    std::shared_ptr<GameplayModel> Take(std::int32_t levelID);
    void Give(std::int32_t levelID, std::shared_ptr<GameplayModel> model);

    BakeLevelData mTable;
    std::int32_t mMaxLevel;
    std::size_t mCacheLimit;
    // The generator draws from the process-wide random source: one build at a time.
    std::mutex mBuildMutex;
    std::mutex mCacheMutex;
    std::unordered_map<std::int32_t, std::vector<std::shared_ptr<GameplayModel>>> mIdle;
    std::size_t mCached = 0;
};

}  // namespace vorlix::server
