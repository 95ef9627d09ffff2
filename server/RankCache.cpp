/*
 * Turns the table's score counts into two parallel arrays and answers rank queries from them by
 * binary search. Get hands out the shared snapshot while it is young enough and otherwise has Load
 * build a new one. Snapshots are const once published, so replacing one leaves its current readers
 * undisturbed.
 */
#include "server/RankCache.h"

#include <algorithm>

#include "server/Db.h"

namespace vorlix::server {

// With 2 accounts at 300 and 3 at 200, `above` is {0, 2} and `total` 5: score 250 lands on 200 and
// ranks 3, score 100 runs off the end and ranks 6.
std::int64_t RankCache::Snapshot::Rank(std::int64_t score) const {
    // The first distinct score not above `score` (scores run high to low).
    const auto at = std::lower_bound(scores.begin(), scores.end(), score, std::greater<>());
    if (at == scores.end()) {
        return total + 1;
    }
    return above[static_cast<std::size_t>(at - scores.begin())] + 1;
}

std::shared_ptr<const RankCache::Snapshot> RankCache::Load() {
    DbPool::Lease conn = mPool.Acquire();
    const DbResult rows = conn->Exec(
        "SELECT score, sum(n)::bigint FROM score_counts GROUP BY score HAVING sum(n) > 0 "
        "ORDER BY score DESC");
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->scores.reserve(static_cast<std::size_t>(rows.rows()));
    snapshot->above.reserve(static_cast<std::size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        snapshot->scores.push_back(rows.Int(i, 0));
        // Pushed before the row's own count is added, so tied accounts do not push each other
        // down.
        snapshot->above.push_back(snapshot->total);
        snapshot->total += rows.Int(i, 1);
    }
    return snapshot;
}

std::shared_ptr<const RankCache::Snapshot> RankCache::Get() {
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<const Snapshot> current;
    {
        std::lock_guard lock(mMutex);
        current = mCurrent;
        if (current && mMaxAge.count() > 0 && now - mLoadedAt < mMaxAge) {
            return current;
        }
    }
    std::unique_lock loading(mLoading, std::defer_lock);
    if (current && mMaxAge.count() > 0 && !loading.try_lock()) {
        return current;  // someone else is reloading
    }
    if (!loading.owns_lock()) {
        loading.lock();
    }
    std::shared_ptr<const Snapshot> fresh = Load();
    std::lock_guard lock(mMutex);
    mCurrent = fresh;
    // `now` was taken before the query, so the load time counts towards the snapshot's age.
    mLoadedAt = now;
    return fresh;
}

}  // namespace vorlix::server
