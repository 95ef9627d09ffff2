/*
 * Gives names to saved game results and runs queued callbacks by game time: Post stamps each
 * callback with a due time, and OnFrameBegin hands the current time to the same queue.
 */
#include "platform/services/games/GameServices.h"

#include <utility>

#include "platform/engine/Engine.h"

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
    // Reached by a value that matches no case; with no default above, the compiler can still warn
    // about an enumerator left out.
    return "InternalError";
}

void GameServices::Post(std::function<void()> callback, double seconds) {
    // The engine's own clock: a system added late has not seen a frame begin yet.
    mCalls.Post(std::move(callback), (mEngine != nullptr ? mEngine->time().gameTime() : 0.0) + seconds);
}

void GameServices::OnFrameBegin(Engine& engine) {
    mCalls.RunPosted(engine.time().gameTime());
}

}  // namespace vorlix
