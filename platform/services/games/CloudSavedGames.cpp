#include "platform/services/games/CloudSavedGames.h"

#include <utility>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

constexpr const char* SAVED_GAMES = "Saved games: ";
// Conflicts settled in one open; the rest wait for the next (a sync tool may keep making
// copies while the open runs).
constexpr int MAX_CONFLICT_ROUNDS = 16;

}  // namespace

CloudSavedGames::CloudSavedGames(std::filesystem::path cloudDir, std::filesystem::path dataDir,
                                 Post post)
    : mCloudDir(std::move(cloudDir)),
      mDataDir(std::move(dataDir)),
      mPost(post),
      mBook(SAVED_GAMES, CloudSaveFolder::MAX_NAME, std::move(post)) {}

void CloudSavedGames::SignedIn(const std::string& writer) {
    mFolder = std::make_unique<CloudSaveFolder>(mCloudDir, mDataDir, writer, mPayloadBytes);
    mSignedIn = true;
}

void CloudSavedGames::SignedOut() {
    mSignedIn = false;
    mBook.ClearHandles();
}

void CloudSavedGames::OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                                       bool prefetchDataOnConflict,
                                                       SavedGameConflictCallback onConflict,
                                                       SavedGameOpenCallback onOpened) {
    StartOpen(std::make_shared<OpenRequest>(
        OpenRequest{SavedGameBook::ManualOpen(name, source, prefetchDataOnConflict,
                                              std::move(onConflict), std::move(onOpened)),
                    {}}));
}

void CloudSavedGames::OpenWithAutomaticConflictResolution(const std::string& name,
                                                          DataSource source,
                                                          ConflictResolutionStrategy strategy,
                                                          SavedGameOpenCallback onOpened) {
    StartOpen(std::make_shared<OpenRequest>(OpenRequest{
        SavedGameBook::AutomaticOpen(name, source, strategy, std::move(onOpened)), {}}));
}

void CloudSavedGames::StartOpen(std::shared_ptr<OpenRequest> request) {
    if (mBook.Admit(request, Ready())) {
        ContinueOpen(request);
    }
}

void CloudSavedGames::ContinueOpen(const std::shared_ptr<OpenRequest>& request) {
    if (!Ready()) {
        return mBook.Finish(request, SavedGameRequestStatus::AuthenticationError);
    }
    if (Writing(request->name)) {
        // The open reads what this machine's own commits leave, not what they replace.
        mPost([this, request] { ContinueOpen(request); });
        return;
    }
    const std::string& name = request->name;
    std::string error;
    std::optional<CloudSaveFolder::Version> cloud = mFolder->ReadCloud(name, error);
    std::optional<CloudSaveFolder::Local> local = mFolder->ReadLocal(name);
    if (!cloud) {
        if (request->source == DataSource::ReadCacheOrNetwork) {
            // With no copy here yet (the share not mounted since the first start), the open
            // starts from nothing, so that a commit has a handle to wait with.
            Log::Warning(std::string(SAVED_GAMES) + error + "; opened from this machine's copy");
            CloudSaveFolder::Version version =
                local ? local->version : CloudSaveFolder::Version{{name, 0, "", "", 0}, {}};
            return mBook.Finish(request, SavedGameRequestStatus::Success, NewHandle(version));
        }
        Log::Error(std::string(SAVED_GAMES) + error);
        return mBook.Finish(request, SavedGameRequestStatus::TimeoutError);
    }
    if (++request->rounds > MAX_CONFLICT_ROUNDS) {
        // What was merged so far stands; the cloud's version is what the game reads.
        Log::Warning(std::string(SAVED_GAMES) + "more conflicts of \"" + name +
                     "\" than one open settles; the rest wait for the next open");
        return mBook.Finish(request, SavedGameRequestStatus::Success, NewHandle(*cloud));
    }

    if (local && local->pendingBase) {
        // A waiting commit is offered even when nobody wrote since: the cloud's files may
        // have been replaced without a new version (copied by hand, synced without their
        // metadata), and only the game can tell which version is ahead.
        CloudSaveFolder::Local settled = *local;
        settled.pendingBase.reset();
        CloudSaveFolder::Version unmerged = local->version;
        return OfferConflict(request, *cloud, std::move(unmerged), [this, name, settled] {
            mFolder->WriteLocal(name, settled);
        });
    }
    for (const std::filesystem::path& copy : mFolder->ConflictCopies(name)) {
        if (request->passed.count(copy) != 0) {
            continue;
        }
        std::optional<CloudSaveFolder::Version> read = mFolder->ReadCopy(name, copy, error);
        if (!read) {
            // Removed only once merged: it may still be arriving, or readable later.
            Log::Warning(std::string(SAVED_GAMES) + error + "; left for the next open");
            request->passed.insert(copy);
            continue;
        }
        return OfferConflict(request, *cloud, std::move(*read), [request, copy] {
            std::error_code failed;
            std::filesystem::remove(copy, failed);
            if (failed) {
                Log::Error(std::string(SAVED_GAMES) + copy.filename().string() +
                           " is merged but cannot be removed (" + failed.message() +
                           "); left for the next open");
                request->passed.insert(copy);
            }
        });
    }
    if (!local || local->version.metadata.version != cloud->metadata.version ||
        local->version.data != cloud->data) {
        mFolder->WriteLocal(name, CloudSaveFolder::Local{*cloud, std::nullopt});
    }
    mBook.Finish(request, SavedGameRequestStatus::Success, NewHandle(*cloud));
}

void CloudSavedGames::OfferConflict(const std::shared_ptr<OpenRequest>& request,
                                    CloudSaveFolder::Version original,
                                    CloudSaveFolder::Version unmerged,
                                    std::function<void()> dropUnmerged) {
    auto choose = [this, request, original, unmerged,
                   dropUnmerged = std::move(dropUnmerged)](bool unmergedChosen) {
        if (unmergedChosen && Ready()) {
            mWriter.WaitIdle();
            CloudSaveFolder::Version base = original;
            base.metadata.handle = 0;
            SavedGameMetadata written;
            std::string error;
            switch (mFolder->CommitOver(base, unmerged.data, written, error)) {
                case CloudSaveFolder::CommitResult::Written:
                    break;
                case CloudSaveFolder::CommitResult::Changed:
                    // Another writer came first: the conflict is asked again over its version.
                    return ContinueOpen(request);
                case CloudSaveFolder::CommitResult::Failed: {
                    // The cloud keeps its version (a read-only folder, say), but the game
                    // still gets the chosen one; the unmerged side stays for the next open.
                    Log::Error(std::string(SAVED_GAMES) + "the chosen version of \"" +
                               request->name + "\" cannot be written (" + error + ")");
                    CloudSaveFolder::Version opened{original.metadata, unmerged.data};
                    opened.metadata.handle = 0;
                    return mBook.Finish(request, SavedGameRequestStatus::Success,
                                        NewHandle(opened));
                }
            }
        }
        dropUnmerged();
        ContinueOpen(request);
    };
    // ISO 8601 times in UTC sort as text.
    const bool unmergedIsNewer = unmerged.metadata.time >= original.metadata.time;
    mBook.Resolve(request, original.metadata, original.data, unmerged.metadata, unmerged.data,
                  unmergedIsNewer, std::move(choose));
}

SavedGameMetadata CloudSavedGames::NewHandle(const CloudSaveFolder::Version& version) {
    return mBook.NewHandle(version.metadata, version.data);
}

void CloudSavedGames::ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) {
    mBook.Read(game, Ready(), std::move(onRead));
}

void CloudSavedGames::KeepPending(const Handle& handle, const SavedGameData& data) {
    CloudSaveFolder::Local local;
    local.version.metadata = {handle.name, handle.version, mFolder->writer(), "", 0};
    local.version.data = data;
    local.pendingBase = handle.version;
    mFolder->WriteLocal(handle.name, local);
}

void CloudSavedGames::CommitUpdate(const SavedGameMetadata& game,
                                   const SavedGameMetadataUpdate& update,
                                   std::vector<std::uint8_t> data,
                                   SavedGameWriteCallback onWritten) {
    (void)update;  // empty: nothing of the description, cover or played time changes
    Handle* found =
        mBook.AdmitCommit(game, Ready(), data.size(), CloudSaveFolder::MAX_DATA_BYTES, onWritten);
    if (found == nullptr) {
        return;
    }
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    if (mPayloadBytes != 0 && data.size() != mPayloadBytes) {
        Log::Error(std::string(SAVED_GAMES) + "a commit of " + std::to_string(data.size()) +
                   " bytes is not a saved game");
        status = SavedGameRequestStatus::BadInputError;
    } else if (found->version >= CloudSaveFolder::MAX_VERSION) {
        Log::Error(std::string(SAVED_GAMES) + "\"" + game.name + "\" is at version " +
                   std::to_string(found->version) +
                   ", the last one a commit can follow; it is not written");
        status = SavedGameRequestStatus::BadInputError;
    } else {
        Handle& handle = *found;
        std::string error;
        // While this machine's commits are being written, it is the last writer it knows of.
        const auto cloud =
            Writing(handle.name) ? std::nullopt : mFolder->ReadCloud(handle.name, error, false);
        if (cloud && (cloud->metadata.version != handle.version || cloud->data != handle.data)) {
            Log::Warning(std::string(SAVED_GAMES) + "\"" + handle.name +
                         "\" changed elsewhere since it was opened; the commit waits on this "
                         "machine for the next open");
            KeepPending(handle, data);
            status = SavedGameRequestStatus::ConflictPending;
        } else {
            const Handle before = handle;
            ++handle.version;
            handle.data = data;
            const std::uint64_t id = mNextWrite++;
            mWrites[id] = Commit{game, before, data, std::move(onWritten)};
            // The writer compares again under the folder's lock: another copy of the game may
            // commit between this look and the write.
            mWriter.Push({id, *mFolder,
                          CloudSaveFolder::Version{{before.name, before.version, "", "", 0},
                                                   before.data},
                          std::move(data)});
            return;
        }
    }
    mBook.Answer(std::move(onWritten), status, game);
}

bool CloudSavedGames::Writing(const std::string& name) const {
    for (const auto& [id, commit] : mWrites) {
        if (commit.handle.name == name) {
            return true;
        }
    }
    return false;
}

void CloudSavedGames::OnFrameBegin() {
    if (mWaitForWrites && !mWrites.empty()) {
        mWriter.WaitIdle();
    }
    CollectWrites();
}

void CloudSavedGames::CollectWrites() {
    if (mWrites.empty()) {
        return;
    }
    for (CloudWriter::Done& done : mWriter.TakeDone()) {
        const auto found = mWrites.find(done.id);
        if (found == mWrites.end()) {
            continue;
        }
        Commit commit = std::move(found->second);
        mWrites.erase(found);
        SavedGameRequestStatus status = SavedGameRequestStatus::Success;
        SavedGameMetadata result = commit.game;
        if (done.result == CloudSaveFolder::CommitResult::Written) {
            result = done.written;
            result.handle = commit.game.handle;
            if (!done.localError.empty()) {
                Log::Warning(std::string(SAVED_GAMES) + "this machine's copy of \"" +
                             commit.handle.name + "\" cannot be written (" + done.localError +
                             ")");
            }
        } else {
            if (done.result == CloudSaveFolder::CommitResult::Changed) {
                // Lost a race with another copy of the game: its commit stands, ours waits.
                Log::Warning(std::string(SAVED_GAMES) + "\"" + commit.handle.name +
                             "\" was committed elsewhere first; the commit waits on this "
                             "machine for the next open");
            } else {
                Log::Error(std::string(SAVED_GAMES) + "\"" + commit.handle.name +
                           "\" cannot be written (" + done.error + "); kept on this machine");
            }
            if (mFolder) {
                KeepPending(commit.handle, commit.data);
            }
            // The handle goes back to what the cloud held when it was committed, which no
            // longer matches a cloud that changed: the next save opens again.
            if (Handle* handle = mBook.Find(commit.game.handle)) {
                *handle = commit.handle;
            }
            status = SavedGameRequestStatus::ConflictPending;
        }
        if (commit.onWritten) {
            commit.onWritten(status, result);
        }
    }
}

bool CloudSavedGames::IsOpen(const SavedGameMetadata& game) const {
    const Handle* handle = mBook.Find(game.handle);
    if (!Ready() || handle == nullptr) {
        return false;
    }
    if (Writing(handle->name)) {
        return true;
    }
    std::string error;
    const auto cloud = mFolder->ReadCloud(handle->name, error, false);
    // A cloud out of reach says nothing of other writers: the commit will wait locally.
    return !cloud || (cloud->metadata.version == handle->version && cloud->data == handle->data);
}

std::optional<std::vector<std::uint8_t>> CloudSavedGames::Peek(const std::string& name) const {
    if (!CloudSaveFolder::ValidName(name)) {
        return std::nullopt;
    }
    // Signed out or not, the file is what it is; peeking needs no writer.
    const CloudSaveFolder folder(mCloudDir, mDataDir, std::string(), mPayloadBytes);
    std::string error;
    const auto cloud = folder.ReadCloud(name, error, false);
    if (!cloud || cloud->data.empty()) {
        return std::nullopt;
    }
    return cloud->data;
}

}  // namespace vorlix
