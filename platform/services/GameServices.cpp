/*
 * Holds callbacks back until the beginning of a later frame, when their delay in game time has
 * passed. Post stamps each with a due time and the current frame; OnFrameBegin takes out those
 * that are ready and calls them in posting order. Separately, request statuses are turned into
 * text.
 */
#include "platform/services/GameServices.h"

#include <utility>

#include "platform/Engine.h"

namespace vorlix {

std::string_view StatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success:
            return "Success";
        case SavedGameRequestStatus::TimeoutError:
            return "TimeoutError";
        case SavedGameRequestStatus::AuthenticationError:
            return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError:
            return "BadInputError";
        case SavedGameRequestStatus::ConflictPending:
            return "ConflictPending";
        case SavedGameRequestStatus::InternalError:
            return "InternalError";
    }
    return "InternalError";
}

void GameServices::Post(std::function<void()> callback, double seconds) {
    // The engine's own clock: a system added late has not seen a frame begin yet.
    if (const Engine* engine = Engine::Current()) {
        mNow = engine->time().gameTime();
        mFrame = engine->frameCount();
    }
    mPending.push_back({mNow + seconds, mFrame, std::move(callback)});
}

void GameServices::OnFrameBegin(Engine& engine) {
    mFrame = engine.frameCount();
    mNow = engine.time().gameTime();
    if (mPending.empty()) {
        return;
    }
    // What the callbacks post goes to the list, not into this run.
    mRunning.clear();
    for (auto it = mPending.begin(); it != mPending.end();) {
        // With 0 seconds, a callback posted in frame 10 is due at once but still waits for frame
        // 11.
        if (it->postedInFrame < mFrame && it->due <= mNow) {
            mRunning.push_back(std::move(*it));
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Pending> running = std::move(mRunning);
    for (Pending& entry : running) {
        entry.callback();
    }
    // Destroys the callbacks but keeps the vector's capacity, which goes back to mRunning for
    // reuse on later frames.
    running.clear();
    mRunning = std::move(running);
}

}  // namespace vorlix
