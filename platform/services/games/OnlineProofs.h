#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/OnlineFiles.h"
#include "platform/services/games/OnlineRequests.h"

namespace vorlix {

// The wins waiting to be proven on the server (their level and moves), kept in
// `online/proofs.json` until the server has them and sent one at a time, oldest first. The
// file is written on the worker thread, in order with the requests.
class OnlineProofs {
public:
    enum class Outcome {
        Proven,
        // Refused for good (moves that do not win, a level out of range): it is dropped.
        Dropped,
        // Too soon: try again after `retryAfter` seconds.
        TooSoon,
        // The server could not take it now: it waits.
        Waiting,
    };
    struct Answer {
        Outcome outcome = Outcome::Waiting;
        // The leaderboard score the server gave the account.
        std::optional<std::int64_t> score;
        double retryAfter = 0.0;
    };

    // Reads what an earlier run left waiting.
    OnlineProofs(OnlineFiles files, OnlineRequests& requests);

    std::size_t size() const { return mProofs.size(); }
    bool empty() const { return mProofs.empty(); }
    // Kept at once, on disk too.
    void Add(std::int32_t level, std::vector<std::string> moves);
    // Sends the oldest; `done` hears what came of it.
    void SendFirst(std::function<void(const Answer&)> done);

private:
    void Persist();

    OnlineFiles mFiles;
    OnlineRequests& mRequests;
    std::vector<OnlineFiles::Proof> mProofs;
};

}  // namespace vorlix
