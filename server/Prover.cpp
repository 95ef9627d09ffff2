/*
 * Checks a claimed win by replaying its moves on a model of the level. Check borrows a model
 * through Take, which reuses an idle one or builds it, and returns it through Give. A model in use
 * is absent from mIdle, so no two replays share one, and the cache lock is not held during a
 * build.
 */
#include "server/Prover.h"

#include "core/Map.h"
#include "levels/LevelSupply.h"

namespace vorlix::server {


Prover::Prover(BakeLevelData table, std::int32_t maxLevel, std::size_t cacheLimit)
    : mTable(std::move(table)), mMaxLevel(maxLevel), mCacheLimit(cacheLimit) {}

std::shared_ptr<GameplayModel> Prover::Take(std::int32_t levelID) {
    {
        std::lock_guard lock(mCacheMutex);
        auto found = mIdle.find(levelID);
        if (found != mIdle.end() && !found->second.empty()) {
            std::shared_ptr<GameplayModel> model = std::move(found->second.back());
            found->second.pop_back();
            --mCached;
            return model;
        }
    }
    std::lock_guard build(mBuildMutex);
    // The delivered model is ours alone: no hub holds it and nothing subscribes to it.
    return LevelSupply::Deliver(levelID, mTable).model;
}

void Prover::Give(std::int32_t levelID, std::shared_ptr<GameplayModel> model) {
    std::lock_guard lock(mCacheMutex);
    // A full cache is emptied at once, leaving just the model given back; models in use are not in
    // it and are unaffected.
    if (mCached >= mCacheLimit) {
        mIdle.clear();
        mCached = 0;
    }
    mIdle[levelID].push_back(std::move(model));
    ++mCached;
}

ProofCheck Prover::Check(std::int32_t levelID, const std::vector<Coords>& moves) {
    ProofCheck check;
    if (levelID < 1 || levelID > mMaxLevel) {
        check.outcome = ProofOutcome::OutOfRange;
        return check;
    }
    // For 20 moves this is 0.6 + 2.0 + 1.0 = 3.6 seconds.
    check.leastSeconds = LeastPlaySeconds(moves.size());
    std::shared_ptr<GameplayModel> model = Take(levelID);
    // A reused model still holds the state its last replay left.
    model->Reset();
    const Map& map = model->map();
    // Stands if no move fills the map, and for an empty list, which never enters the loop.
    check.outcome = ProofOutcome::NotWon;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        model->Move(moves[i]);
        if (map.fillRate() >= 1.0f) {
            // The game takes no swipe after a win, so a list that goes on is not its record.
            check.outcome = i + 1 == moves.size() ? ProofOutcome::Won : ProofOutcome::WonBeforeEnd;
            break;
        }
    }
    Give(levelID, std::move(model));
    return check;
}

}  // namespace vorlix::server
