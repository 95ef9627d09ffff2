#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::server {

struct RateOption {
    double perSecond = 0;
    double burst = 0;
};

// Everything a replica is told at start, from its arguments and the environment.
struct Options {
    std::string command = "serve";       // serve, migrate, config
    std::vector<std::string> operands;   // the command's own words
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string portFile;                // written once listening (tests listen on port 0)
    std::string db;                      // libpq connection string
    std::string secretFile;
    int ioThreads = 2;
    int workers = 16;
    int pool = 16;
    std::vector<std::string> corsOrigins;
    std::string seedsPath;
    std::int32_t maxLevel = 100000;
    RateOption rateAddress{100, 200};
    RateOption rateAccount{30, 60};
    RateOption rateLinkRedeem{0.1, 5};   // per address: link codes tried
    RateOption rateLinkCreate{0.01, 5};  // per account: link codes made
    double playBudgetCap = 24 * 3600;
    double playTimeScale = 1;            // 0 switches the play-time check off (benchmarks)
    int rankCacheMs = 1000;             // how stale leaderboard ranks may be
    bool trustForwarded = false;
    bool logRequests = true;
    std::optional<int> migrateTo;

    // Nothing and a one-line reason on bad arguments.
    static std::optional<Options> Parse(int argc, char** argv, std::string& error);
    // The token secret from the file named, else VORLIX_TOKEN_SECRET; empty if neither.
    std::string ReadSecret(std::string& error) const;
};

}  // namespace vorlix::server
