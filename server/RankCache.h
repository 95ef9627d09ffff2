#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlix::server {

class DbPool;

// The leaderboard's score histogram, held per replica and read again from score_counts when
// older than `maxAge`: a rank is then a binary search instead of a sum over the table on every
// read. Ranks may lag a score change by up to maxAge; maxAge 0 reads the table every time.
class RankCache {
public:
    RankCache(DbPool& pool, std::chrono::milliseconds maxAge) : mPool(pool), mMaxAge(maxAge) {}

    struct Snapshot {
        // Distinct scores, highest first, and how many accounts hold a higher score.
        std::vector<std::int64_t> scores;
        std::vector<std::int64_t> above;
        std::int64_t total = 0;

        // Competition rank: one more than the accounts with a higher score.
        std::int64_t Rank(std::int64_t score) const;
    };

    std::shared_ptr<const Snapshot> Get();

private:
    std::shared_ptr<const Snapshot> Load();

    DbPool& mPool;
    std::chrono::milliseconds mMaxAge;
    std::mutex mMutex;      // guards mCurrent and mLoadedAt
    std::mutex mLoading;    // one reload at a time; the others keep using the old snapshot
    std::shared_ptr<const Snapshot> mCurrent;
    std::chrono::steady_clock::time_point mLoadedAt;
};

}  // namespace vorlix::server
