/*
 * Keeps running totals that threads can raise concurrently, the maps behind one mutex and the
 * connection counts in atomics, and hands them out as text through Render.
 */
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vorlix::server {

class DbPool;

// Counters and latency histograms in Prometheus' text format.
class Metrics {
public:
    // Upper bounds in seconds, in ascending order; Histogram sizes its counts from this array, and
    // the loops follow its size.
    static constexpr std::array<double, 12> BUCKETS{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                    0.05,   0.1,   0.25,   0.5,   1,     2.5};

    void Request(const std::string& route, int status, double seconds);
    void ProofRefused(const std::string& reason);
    // Each call needs one ConnectionClosed later, or the open gauge drifts; the accepted total
    // never falls.
    void ConnectionOpened() { ++mOpen; ++mAccepted; }
    void ConnectionClosed() { --mOpen; }
    int openConnections() const { return mOpen; }

    std::string Render(const DbPool& pool) const;

private:
    struct Histogram {
        std::array<std::uint64_t, BUCKETS.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
    };

    mutable std::mutex mMutex;
    std::map<std::pair<std::string, int>, std::uint64_t> mRequests;
    std::map<std::string, Histogram> mLatency;
    std::map<std::string, std::uint64_t> mRefused;
    std::atomic<int> mOpen{0};
    std::atomic<std::uint64_t> mAccepted{0};
};

}  // namespace vorlix::server
