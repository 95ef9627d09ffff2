#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorlix::server {

// Token buckets by key (an address, an account), held in this replica's memory: a limit
// applies per replica, and haproxy's per-address table bounds the sum in front of them.
class RateLimiter {
public:
    // `perSecond` tokens refill each second up to `burst`; 0 per second switches it off.
    RateLimiter(double perSecond, double burst) : mRate(perSecond), mBurst(burst) {}

    // Takes one token. When none is left returns false and the seconds until one will be.
    bool Take(const std::string& key, double& retryAfter);
    bool enabled() const { return mRate > 0; }

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };

    double mRate;
    double mBurst;
    std::mutex mMutex;
    std::unordered_map<std::string, Bucket> mBuckets;
    std::chrono::steady_clock::time_point mSwept = std::chrono::steady_clock::now();
};

}  // namespace vorlix::server
