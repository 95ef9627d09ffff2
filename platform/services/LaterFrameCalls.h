#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vorlix {

// Completion callbacks of a platform service, held back to the start of the next frame so
// that they run on the main thread and never inside the call that asked.
class LaterFrameCalls {
public:
    void Post(std::function<void()> call) { mPending.push_back(std::move(call)); }

    // Runs what was posted before this call; calls posted meanwhile wait for the next one.
    void RunPosted() {
        if (mPending.empty()) {
            return;
        }
        std::vector<std::function<void()>> due;
        due.swap(mPending);
        for (auto& call : due) {
            call();
        }
    }

    bool empty() const { return mPending.empty(); }

private:
    std::vector<std::function<void()>> mPending;
};

}  // namespace vorlix
