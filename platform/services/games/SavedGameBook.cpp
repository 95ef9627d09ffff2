/*
 * Bookkeeping shared by saved-game services: it vets opens and commits, numbers handles, settles
 * conflicts and delivers answers, while the owner fetches and stores the versions. An open passes
 * Admit, goes through Resolve if two versions turn up, and ends in Finish. NewHandle records what
 * was opened, and Read and AdmitCommit later look that record up by number and name. The game's
 * callbacks run through mPost, whereas the owner's hooks (mOnFinish and the choose function) are
 * called directly. One counter numbers both open handles and the sides of a conflict, so the two
 * kinds cannot be mixed up.
 */
#include "platform/services/games/SavedGameBook.h"

#include <utility>

#include "platform/base/Log.h"

namespace vorlix {

bool SavedGameBook::ValidName(const std::string& name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength) {
        return false;
    }
    // Explicit ASCII ranges keep the result independent of the locale and reject the bytes of
    // non-ASCII UTF-8 characters. "slot-1" passes, while "a/b", ".." and "slot 1" fail.
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

SavedGameBook::OpenRequest SavedGameBook::ManualOpen(const std::string& name, DataSource source,
                                                     bool prefetch,
                                                     SavedGameConflictCallback onConflict,
                                                     SavedGameOpenCallback onOpened) {
    return OpenRequest{name,   source, ConflictResolutionStrategy::UseManual, prefetch,
                       std::move(onConflict), std::move(onOpened)};
}

SavedGameBook::OpenRequest SavedGameBook::AutomaticOpen(const std::string& name, DataSource source,
                                                        ConflictResolutionStrategy strategy,
                                                        SavedGameOpenCallback onOpened) {
    if (strategy == ConflictResolutionStrategy::UseManual) {
        strategy = ConflictResolutionStrategy::UseMostRecentlyModified;
    }
    // No prefetch and no conflict callback are needed, because the manual strategy, the only one
    // that uses them in Resolve, was replaced above.
    return OpenRequest{name, source, strategy, false, nullptr, std::move(onOpened)};
}

SavedGameBook::SavedGameBook(std::string logPrefix, std::size_t maxName, Post post)
    : mLogPrefix(std::move(logPrefix)), mMaxName(maxName), mPost(std::move(post)) {}

// Readiness is tested before the name, so a bad name while signed out is answered with
// AuthenticationError. A refusal ends through Finish, so mOnFinish runs for refused opens as well
// as admitted ones.
bool SavedGameBook::Admit(const std::shared_ptr<OpenRequest>& request, bool ready) {
    if (!ready) {
        Log::Warning(mLogPrefix + "open of \"" + request->name +
                     "\" while signed out or with saved games off");
        Finish(request, SavedGameRequestStatus::AuthenticationError);
        return false;
    }
    if (!ValidName(request->name, mMaxName)) {
        Log::Error(mLogPrefix + "\"" + request->name +
                   "\" is not a saved-game name (letters, digits, '_' and '-')");
        Finish(request, SavedGameRequestStatus::BadInputError);
        return false;
    }
    return true;
}

// The owner's hook runs at once and the game's callback later, so the owner's state is already
// settled when the game hears. The posted call shares ownership of the request, which keeps its
// callback alive until then. A failure normally leaves `game` at its default, whose empty name
// makes valid() false.
void SavedGameBook::Finish(const std::shared_ptr<OpenRequest>& request,
                           SavedGameRequestStatus status, SavedGameMetadata game) {
    if (mOnFinish) {
        mOnFinish(*request);
    }
    mPost([request, status, game = std::move(game)] {
        if (request->onOpened) {
            request->onOpened(status, game);
        }
    });
}

void SavedGameBook::Resolve(const std::shared_ptr<OpenRequest>& request,
                            SavedGameMetadata original, const SavedGameData& originalData,
                            SavedGameMetadata unmerged, const SavedGameData& unmergedData,
                            bool unmergedIsNewer, std::function<void(bool unmergedChosen)> choose) {
    // Each side is told apart by its own number (neither is an open handle).
    original.handle = mNextHandle++;
    unmerged.handle = mNextHandle++;
    // Turns the side picked into a yes or no for `choose`. With originals numbered 7 and unmerged
    // 8, an answer of 8 gives true, 7 gives false, and 0 or any other number ends the open. The
    // closure holds `this`, so the book must outlive any resolver the game keeps.
    auto chosen = [this, request, originalHandle = original.handle, unmergedHandle = unmerged.handle,
                   choose = std::move(choose)](const SavedGameMetadata& side) {
        if (side.handle != originalHandle && side.handle != unmergedHandle) {
            Log::Error(mLogPrefix + "the conflict of \"" + request->name +
                       "\" was answered with neither version");
            return Finish(request, SavedGameRequestStatus::BadInputError);
        }
        choose(side.handle == unmergedHandle);
    };
    switch (request->strategy) {
        case ConflictResolutionStrategy::UseManual: {
            SavedGameConflictResolver resolver(std::move(chosen));
            // Copies are taken because the posted call runs after this method returns, when the
            // referenced data may be gone. Without prefetch the game is shown empty data, though
            // `choose` still learns which side won.
            SavedGameData originalShown = request->prefetch ? originalData : SavedGameData();
            SavedGameData unmergedShown = request->prefetch ? unmergedData : SavedGameData();
            mPost([request, resolver, original, unmerged, originalShown = std::move(originalShown),
                   unmergedShown = std::move(unmergedShown)] {
                if (request->onConflict) {
                    request->onConflict(resolver, original, originalShown, unmerged, unmergedShown);
                }
            });
            return;
        }
        // The automatic strategies settle right here, so `choose` has run before Resolve returns;
        // the manual one runs it only when the game answers.
        case ConflictResolutionStrategy::UseOriginal:
            return chosen(original);
        case ConflictResolutionStrategy::UseUnmerged:
            return chosen(unmerged);
        case ConflictResolutionStrategy::UseMostRecentlyModified:
            // On a tie `unmergedIsNewer` is false and the original is kept.
            return chosen(unmergedIsNewer ? unmerged : original);
    }
}

// Opening the same name twice gives two independent entries, each with its own version and data;
// the older one stays until the owner removes it.
SavedGameMetadata SavedGameBook::NewHandle(SavedGameMetadata game, SavedGameData data) {
    game.handle = mNextHandle++;
    mHandles[game.handle] = Handle{game.name, game.version, std::move(data), false};
    return game;
}

// Numbering starts at 1, so metadata with the default handle 0 is not found. The pointer leads
// into a std::map: adding other handles leaves it valid, but erasing this one or ClearHandles does
// not.
SavedGameBook::Handle* SavedGameBook::Find(std::uint64_t handle) {
    const auto found = mHandles.find(handle);
    return found == mHandles.end() ? nullptr : &found->second;
}

const SavedGameBook::Handle* SavedGameBook::Find(std::uint64_t handle) const {
    const auto found = mHandles.find(handle);
    return found == mHandles.end() ? nullptr : &found->second;
}

// The data is copied now, not when the posted answer runs, so a change to the handle in between
// does not alter it. Number and name must both match, which catches metadata whose name was
// changed or mixed up.
void SavedGameBook::Read(const SavedGameMetadata& game, bool ready, SavedGameReadCallback onRead) {
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    SavedGameData data;
    const Handle* handle = Find(game.handle);
    if (!ready) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (handle == nullptr || handle->name != game.name) {
        Log::Error(mLogPrefix + "read of a saved game that was not opened");
        status = SavedGameRequestStatus::BadInputError;
    } else {
        data = handle->data;
    }
    mPost([onRead = std::move(onRead), status, data = std::move(data)] {
        if (onRead) onRead(status, data);
    });
}

// `onWritten` is taken by reference and moved from only on refusal; on success the caller still
// holds it and must answer. The size limit is inclusive: with a limit of 65536, a commit of 65536
// bytes passes and one of 65537 is refused. The handle's `stale` flag is not examined here and is
// left to the caller.
SavedGameBook::Handle* SavedGameBook::AdmitCommit(const SavedGameMetadata& game, bool ready,
                                                  std::size_t bytes, std::size_t maxBytes,
                                                  SavedGameWriteCallback& onWritten) {
    Handle* handle = Find(game.handle);
    SavedGameRequestStatus status = SavedGameRequestStatus::AuthenticationError;
    if (!ready) {
        handle = nullptr;
    } else if (handle == nullptr || handle->name != game.name) {
        Log::Error(mLogPrefix + "commit to a saved game that was not opened");
        handle = nullptr;
        status = SavedGameRequestStatus::BadInputError;
    } else if (bytes > maxBytes) {
        Log::Error(mLogPrefix + "a commit of " + std::to_string(bytes) + " bytes is too large");
        handle = nullptr;
        status = SavedGameRequestStatus::BadInputError;
    }
    if (handle == nullptr) {
        Answer(std::move(onWritten), status, game);
    }
    return handle;
}

void SavedGameBook::Answer(SavedGameWriteCallback onWritten, SavedGameRequestStatus status,
                           SavedGameMetadata game) {
    mPost([onWritten = std::move(onWritten), status, game = std::move(game)] {
        if (onWritten) onWritten(status, game);
    });
}

}  // namespace vorlix
