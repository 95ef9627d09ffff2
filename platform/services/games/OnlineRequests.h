#pragma once

#include <functional>

#include "platform/services/games/OnlineTransport.h"

namespace vorlix {

// What the online services' parts ask of the one that holds the session and the worker
// thread. Answers run on the main thread at the start of a later frame, in the order asked.
class OnlineRequests {
public:
    using Done = std::function<void(const OnlineResponse&)>;

    virtual ~OnlineRequests() = default;
    // Sends `request` with the session's token (renewed and tried once more after a 401);
    // `first` runs on the worker thread just before it is sent (a file written ahead).
    virtual void Send(OnlineRequest request, Done done, std::function<void()> first = nullptr) = 0;
    // Runs `job` on the worker thread, in order with the requests (file writes).
    virtual void RunOnWorker(std::function<void()> job) = 0;
    // Runs `call` at the start of the next frame.
    virtual void Later(std::function<void()> call) = 0;
};

}  // namespace vorlix
