/*
 * Plays the game services from memory, with outcomes set in advance and the calls it receives
 * recorded for later inspection. Each saved game has a version number that rises with every write,
 * and mHandles remembers the version each open handle last saw. A handle can commit only while
 * those two numbers agree, which is how a write from elsewhere turns a later commit into a
 * conflict. State changes mostly happen during the call, while the callbacks are posted; sign-in
 * is the exception and takes effect when its posted call runs.
 */
#include "platform/services/games/ScriptedGameServices.h"

#include <utility>

namespace vorlix {

void ScriptedGameServices::Initialize(const Configuration& configuration) {
    mConfiguration = configuration;
    mInitialized = true;
}

void ScriptedGameServices::Authenticate(Completion onDone) {
    ++mSignInRequests;
    Post(
        [this, onDone = std::move(onDone)] {
            // Evaluated when the delayed call runs, so an Initialize or a changed outcome made
            // during the delay still counts. A player already signed in stays so even when
            // mSignInSucceeds is false.
            const bool success = mInitialized && (mAuthenticated || mSignInSucceeds);
            mAuthenticated = success;
            if (onDone) onDone(success);
        },
        mSignInDelay);
}

void ScriptedGameServices::SignOut() {
    mAuthenticated = false;
    mLeaderboardOpen = false;
    // Handles do not survive a sign-out: signing in again requires a new open before a commit. The
    // stored games themselves are kept.
    mHandles.clear();
}

void ScriptedGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                       Completion onDone) {
    // The outcome is fixed at the call, so signing out before the answer arrives does not change
    // it. Only accepted scores are recorded, and mLastScore is the latest of them, not the
    // highest.
    const bool success = mAuthenticated && mReportSucceeds;
    if (success) {
        mReports.push_back({score, leaderboardId});
        mLastScore = score;
    }
    Post([onDone = std::move(onDone), success] {
        if (onDone) onDone(success);
    });
}

void ScriptedGameServices::ShowLeaderboardUI(const std::string&) {
    // Assigned rather than just set, so a call while signed out also marks the board as closed.
    mLeaderboardOpen = mAuthenticated;
}

void ScriptedGameServices::CommitElsewhere(const std::string& name, SavedGameData data) {
    Stored& stored = mStored[name];
    // Raising the version without touching mHandles is what makes handles opened earlier fail
    // IsOpen, as if another device had written.
    ++stored.version;
    stored.data = std::move(data);
}

void ScriptedGameServices::AddConflict(const std::string& name, SavedGameData data) {
    // The version stays as it is, so open handles remain usable; the conflict shows up at the next
    // manual open that gets through.
    mStored[name].conflicts.push_back(std::move(data));
}

// Empty both for an unknown name and for one that has an entry but no data yet, such as a new game
// that was opened and not committed.
std::optional<SavedGameData> ScriptedGameServices::stored(const std::string& name) const {
    const auto it = mStored.find(name);
    return it == mStored.end() ? std::nullopt : it->second.data;
}

std::int64_t ScriptedGameServices::version(const std::string& name) const {
    const auto it = mStored.find(name);
    return it == mStored.end() ? 0 : it->second.version;
}

void ScriptedGameServices::Opened(const std::string& name, SavedGameOpenCallback onOpened) {
    const std::uint64_t handle = mNextHandle++;
    // The version is noted now, before the answer is posted, so a CommitElsewhere in between
    // already makes this handle out of date when the game receives it.
    mHandles[handle] = mStored[name].version;
    SavedGameMetadata game{name, mStored[name].version, "scripted", "", handle};
    Post([onOpened = std::move(onOpened), game] {
        if (onOpened) onOpened(SavedGameRequestStatus::Success, game);
    });
}

void ScriptedGameServices::OpenWithManualConflictResolution(const std::string& name,
                                                            DataSource source,
                                                            bool prefetchDataOnConflict,
                                                            SavedGameConflictCallback onConflict,
                                                            SavedGameOpenCallback onOpened) {
    // Recorded before the checks, so refused opens are listed too.
    mOpens.push_back({name, source, ConflictResolutionStrategy::UseManual, prefetchDataOnConflict});
    if (!mAuthenticated || mOpenStatus) {
        // A scripted status takes precedence over the signed-out one.
        const auto status = mOpenStatus.value_or(SavedGameRequestStatus::AuthenticationError);
        Post([onOpened = std::move(onOpened), status] {
            if (onOpened) onOpened(status, {});
        });
        return;
    }
    Stored& stored = mStored[name];
    if (stored.conflicts.empty()) {
        return Opened(name, std::move(onOpened));
    }
    // One conflict is used up per open, oldest first, and it is gone even if the game never
    // answers. With two waiting, the second appears at the following manual open.
    SavedGameData unmergedData = stored.conflicts.front();
    stored.conflicts.erase(stored.conflicts.begin());
    // These numbers only tell the sides apart; they are not entered in mHandles, so neither side
    // can be committed to.
    const SavedGameMetadata original{name, stored.version, "scripted", "", mNextHandle++};
    const SavedGameMetadata unmerged{name, stored.version, "elsewhere", "", mNextHandle++};
    SavedGameData originalData = stored.data.value_or(SavedGameData());
    // The resolver holds its own copy of the unmerged data, taken before the clearing below, so
    // choosing that side stores the real bytes even without prefetch. The write comes before
    // Opened so that the new handle matches the raised version: from version 3, choosing unmerged
    // opens at 4, while any other answer opens at 3.
    SavedGameConflictResolver resolver([this, name, unmerged, unmergedData,
                                        onOpened](const SavedGameMetadata& chosen) {
        if (chosen.handle == unmerged.handle) {
            CommitElsewhere(name, unmergedData);
        }
        Opened(name, onOpened);
    });
    if (!prefetchDataOnConflict) {
        originalData.clear();
        unmergedData.clear();
    }
    Post([onConflict = std::move(onConflict), resolver, original, originalData, unmerged,
          unmergedData] {
        if (onConflict) onConflict(resolver, original, originalData, unmerged, unmergedData);
    });
}

void ScriptedGameServices::OpenWithAutomaticConflictResolution(const std::string& name,
                                                               DataSource source,
                                                               ConflictResolutionStrategy strategy,
                                                               SavedGameOpenCallback onOpened) {
    mOpens.push_back({name, source, strategy, false});
    // Waiting conflicts are dropped and the stored version stands whichever strategy is named; the
    // strategy is only recorded.
    mStored[name].conflicts.clear();
    Opened(name, std::move(onOpened));
}

void ScriptedGameServices::ReadBinaryData(const SavedGameMetadata& game,
                                          SavedGameReadCallback onRead) {
    // The handle only has to be known, not up to date. The data is what is stored at the time of
    // this call, so it can be newer than the version the handle was opened at.
    const auto status = mReadStatus.value_or(mHandles.count(game.handle) != 0
                                                 ? SavedGameRequestStatus::Success
                                                 : SavedGameRequestStatus::BadInputError);
    SavedGameData data = status == SavedGameRequestStatus::Success
                             ? stored(game.name).value_or(SavedGameData())
                             : SavedGameData();
    Post([onRead = std::move(onRead), status, data = std::move(data)] {
        if (onRead) onRead(status, data);
    });
}

void ScriptedGameServices::CommitUpdate(const SavedGameMetadata& game,
                                        const SavedGameMetadataUpdate&,
                                        std::vector<std::uint8_t> data,
                                        SavedGameWriteCallback onWritten) {
    // Copied, not moved, because refused commits are recorded as well and the data may still be
    // stored below.
    mCommits.push_back(data);
    SavedGameRequestStatus status = mWriteStatus.value_or(SavedGameRequestStatus::Success);
    // A scripted Success does not bypass this check; a scripted failure is reported as it is.
    if (status == SavedGameRequestStatus::Success && !IsOpen(game)) {
        status = SavedGameRequestStatus::ConflictPending;
    }
    SavedGameMetadata result = game;
    if (status == SavedGameRequestStatus::Success) {
        Stored& stored = mStored[game.name];
        stored.data = std::move(data);
        result.version = ++stored.version;
        // Moving the handle along lets the same handle commit again. If handles 5 and 6 were both
        // opened at version 3, a commit through 5 makes the version 4 and keeps 5 open, while 6
        // now gets ConflictPending.
        mHandles[game.handle] = stored.version;
    }
    Post([onWritten = std::move(onWritten), status, result] {
        if (onWritten) onWritten(status, result);
    });
}

bool ScriptedGameServices::IsOpen(const SavedGameMetadata& game) const {
    const auto handle = mHandles.find(game.handle);
    return mAuthenticated && handle != mHandles.end() && handle->second == version(game.name);
}

}  // namespace vorlix
