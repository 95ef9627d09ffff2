#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/services/games/OnlineRequests.h"

namespace vorlix {

// Uploads the analytics files (`analytics/*.jsonl`, the outbox) to the server in order, one
// batch at a time: each line goes up as an event with this install's device id and a
// sequence number fixed by its place, so a batch sent again is stored once. What the server
// acknowledged is recorded in `online/analytics.json` (the byte reached in each file); the
// files themselves are never changed. Nothing is sent unless `consent` says the player
// agreed.
class OnlineAnalytics {
public:
    static constexpr const char* STATE_FILE = "analytics.json";
    static constexpr std::size_t MAX_EVENTS = 500;
    static constexpr std::size_t MAX_BATCH_BYTES = 160 << 10;

    OnlineAnalytics(std::filesystem::path dataDir, OnlineRequests& requests)
        : mDataDir(std::move(dataDir)), mRequests(requests) {}

    void setConsent(std::function<bool()> consent) { mConsent = std::move(consent); }
    bool allowed() const { return mConsent && mConsent(); }

    // Sends the next batch; `done(true)` when one was acknowledged (call again for the
    // next), false when nothing was sent or it did not go up.
    void Upload(std::function<void(bool sent)> done);
    // Lines not yet acknowledged (reads the files).
    std::size_t pending() const;

private:
    struct Progress {
        std::string device;
        std::int64_t seq = 0;
        std::int64_t offsets[3] = {0, 0, 0};
    };
    Progress Load() const;
    void Save(const Progress& progress);

    std::filesystem::path mDataDir;
    OnlineRequests& mRequests;
    std::function<bool()> mConsent;
    bool mBusy = false;
    // Set once loaded: the files written by the worker may lag behind.
    mutable bool mLoaded = false;
    mutable Progress mProgress;
};

}  // namespace vorlix
