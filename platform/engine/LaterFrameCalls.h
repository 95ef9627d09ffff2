#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vorlix {

// Completion callbacks of a platform service, held back to the start of a later frame so
// that they run on the main thread and never inside the call that asked.
class LaterFrameCalls {
public:
    // `due` is the game time from which the call may run; the default is the next frame.
    void Post(std::function<void()> call, double due = 0.0) {
        mPending.push_back({due, std::move(call)});
    }

    // Runs, in the order posted, what was posted before this call and is due at `now`; calls
    // posted meanwhile wait for a later run.
    void RunPosted(double now = 0.0) {
        if (mPending.empty()) {
            return;
        }
        mDue.clear();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mPending.size(); ++i) {
            if (mPending[i].due <= now) {
                mDue.push_back(std::move(mPending[i].call));
            } else {
                // Never onto itself: some libraries empty a function moved onto itself.
                if (kept != i) {
                    mPending[kept] = std::move(mPending[i]);
                }
                ++kept;
            }
        }
        mPending.resize(kept);
        std::vector<std::function<void()>> due = std::move(mDue);
        for (auto& call : due) {
            call();
        }
        due.clear();
        mDue = std::move(due);  // keeps its capacity for the next run
    }

    bool empty() const { return mPending.empty(); }

private:
    struct Pending {
        double due;
        std::function<void()> call;
    };

    std::vector<Pending> mPending;
    std::vector<std::function<void()>> mDue;
};

}  // namespace vorlix
