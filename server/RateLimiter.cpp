/*
 * Grants or refuses one token per call from a bucket kept for each key. Buckets refill lazily: no
 * timer runs, and Take works out the refill from the time since the bucket's last use, all under
 * one mutex.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace vorlix::server {

bool RateLimiter::Take(const std::string& key, double& retryAfter) {
    if (mRate <= 0) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mMutex);
    // Full buckets carry no information: drop them now and then so memory stays bounded.
    if (now - mSwept > std::chrono::seconds(60)) {
        // A bucket that would be full by now equals a newly created one, so dropping it changes no
        // answer.
        std::erase_if(mBuckets, [&](const auto& entry) {
            const double idle = std::chrono::duration<double>(now - entry.second.at).count();
            return entry.second.tokens + idle * mRate >= mBurst;
        });
        mSwept = now;
    }
    auto [it, created] = mBuckets.try_emplace(key, Bucket{mBurst, now});
    Bucket& bucket = it->second;
    if (!created) {
        const double elapsed = std::chrono::duration<double>(now - bucket.at).count();
        bucket.tokens = std::min(mBurst, bucket.tokens + elapsed * mRate);
        bucket.at = now;
    }
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    // With 0.75 tokens left at 0.5 per second this is 0.25 / 0.5 = 0.5 seconds. On success
    // `retryAfter` is left untouched.
    retryAfter = (1 - bucket.tokens) / mRate;
    return false;
}

}  // namespace vorlix::server
