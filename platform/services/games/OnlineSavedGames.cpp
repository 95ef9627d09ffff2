/*
 * Opens and commits named saves against a versioned HTTP store, keeping a local copy of each in
 * memory and on disk. An open fetches the server's version, then hands out a handle, sends up a
 * commit that was waiting, or offers a conflict; after those last two it normally fetches again. A
 * commit is stored locally as pending before its PUT, so one that gets no answer waits for the
 * next open or for FlushPending. Opens, commits and flushes are counted per name in mBusy, and
 * FlushPending passes over the names counted there.
 */
#include "platform/services/games/OnlineSavedGames.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"
#include "platform/services/games/OnlineAnswer.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using OnlineAnswer::Reason;

constexpr const char* SAVED_GAMES = "Online saved games: ";
// Bounds the fetches of one open. Each upload of a waiting commit and each settled conflict leads
// to another fetch, and a device that keeps writing could otherwise hold the open in that loop.
constexpr int MAX_CONFLICT_ROUNDS = 16;

}  // namespace

OnlineSavedGames::OnlineSavedGames(OnlineFiles files, OnlineRequests& requests)
    : mFiles(std::move(files)),
      mRequests(requests),
      mBook(SAVED_GAMES, MAX_NAME,
            [&requests](std::function<void()> call) { requests.Later(std::move(call)); }) {
    // Pairs with the increment in StartOpen: finishing an open through the book lowers the count
    // of its name.
    mBook.setOnFinish([this](const OpenRequest& request) { Unbusy(request.name); });
}

// A count rather than a flag, because an open and a commit of one name can overlap: at 2, the
// first to end leaves 1 and the name stays busy. The entry is erased at zero because FlushPending
// tests only whether the name is present.
void OnlineSavedGames::Unbusy(const std::string& name) {
    if (auto busy = mBusy.find(name); busy != mBusy.end() && --busy->second <= 0) {
        mBusy.erase(busy);
    }
}

void OnlineSavedGames::SignedIn(const std::string& server, std::int64_t account,
                                const std::string& device) {
    mServer = server;
    mAccount = account;
    mDevice = device;
    mSignedIn = true;
    // Commits left waiting by an earlier run are known from the start, to be flushed.
    std::error_code ignored;
    const fs::path folder = fs::path(mFiles.dataDir()) / "saves" / OnlineFiles::FOLDER;
    // With the error code passed, a folder that does not exist gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".json") {
            // Drops the five characters of ".json", so "slot1.json" becomes "slot1".
            const std::string name = file.substr(0, file.size() - 5);
            // A name already in memory is not read again: its file may be older, since writes are
            // queued on the worker.
            if (SavedGameBook::ValidName(name, MAX_NAME) && !mKnown.count(name)) {
                if (auto save = mFiles.ReadSave(name)) {
                    mKnown[name] = *save;
                }
            }
        }
    }
}

// Handles end with the session, but mKnown keeps its saves with their waiting commits. They carry
// a server and account, which are compared again before a commit is sent up.
void OnlineSavedGames::SignedOut() {
    mSignedIn = false;
    mBook.ClearHandles();
}

std::string OnlineSavedGames::Path(const std::string& name) const {
    return "/v1/accounts/me/saves/" + name;
}

// An empty save stamped with the current session's server and account, so that later ownership
// checks accept it.
OnlineFiles::Save OnlineSavedGames::Blank() const {
    OnlineFiles::Save save;
    save.server = mServer;
    save.account = mAccount;
    return save;
}

// Looks in memory first and reads the disk only for a name not seen yet, then remembers what it
// read. A missing file is not remembered, so the next call looks again. The caller gets a copy and
// must pass changes back through Store.
std::optional<OnlineFiles::Save> OnlineSavedGames::Local(const std::string& name) const {
    auto known = mKnown.find(name);
    if (known == mKnown.end()) {
        const std::optional<OnlineFiles::Save> read = mFiles.ReadSave(name);
        if (!read) {
            return std::nullopt;
        }
        known = mKnown.emplace(name, *read).first;
    }
    return known->second;
}

// Memory changes at once and the file later, on the worker. Local therefore returns the new state
// even before the write has run, and the job works on its own copy.
void OnlineSavedGames::Store(const std::string& name, OnlineFiles::Save save) {
    mKnown[name] = save;
    mRequests.RunOnWorker([files = mFiles, name, save = std::move(save)] {
        std::string error;
        // A failed write leaves the file as it was; the copy in memory still goes up.
        files.WriteSave(name, save, error);
    });
}

// Gives nothing for an answer that cannot be used: one that is not a JSON object, or has no
// integer version. Parsing runs without exceptions, and malformed text comes out as a value that
// is not an object.
std::optional<OnlineSavedGames::Version> OnlineSavedGames::Parse(const std::string& body) {
    const json document = json::parse(std::string_view(body), nullptr, false);
    if (!document.is_object() || !document.contains("version") ||
        !document["version"].is_number_integer()) {
        return std::nullopt;
    }
    Version version;
    version.version = document["version"].get<std::int64_t>();
    // Absent data reads as an empty save, but data that does not decode rejects the whole answer,
    // so a damaged reply is not opened as if the save were empty.
    if (document.contains("data") && document["data"].is_string()) {
        auto data = OnlineFiles::FromBase64(document["data"].get<std::string>());
        if (!data) {
            return std::nullopt;
        }
        version.data = std::move(*data);
    }
    if (document.contains("modified") && document["modified"].is_string()) {
        version.modified = document["modified"].get<std::string>();
    }
    if (document.contains("device") && document["device"].is_string()) {
        version.device = document["device"].get<std::string>();
    }
    return version;
}

void OnlineSavedGames::OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                                        bool prefetchDataOnConflict,
                                                        SavedGameConflictCallback onConflict,
                                                        SavedGameOpenCallback onOpened) {
    StartOpen(std::make_shared<OpenRequest>(SavedGameBook::ManualOpen(
        name, source, prefetchDataOnConflict, std::move(onConflict), std::move(onOpened))));
}

void OnlineSavedGames::OpenWithAutomaticConflictResolution(const std::string& name,
                                                           DataSource source,
                                                           ConflictResolutionStrategy strategy,
                                                           SavedGameOpenCallback onOpened) {
    StartOpen(std::make_shared<OpenRequest>(
        SavedGameBook::AutomaticOpen(name, source, strategy, std::move(onOpened))));
}

// Both kinds of open meet here; they differ only in the request they build.
void OnlineSavedGames::StartOpen(std::shared_ptr<OpenRequest> request) {
    // Busy from here: the open's end, however it comes, frees the name again.
    ++mBusy[request->name];
    if (!mBook.Admit(request, Ready())) {
        return;
    }
    ContinueOpen(request);
}

// One round of an open. It is entered again after an upload or a settled conflict, so the session
// is checked each time: the player may have signed out in between.
void OnlineSavedGames::ContinueOpen(const std::shared_ptr<OpenRequest>& request) {
    if (!Ready()) {
        return mBook.Finish(request, SavedGameRequestStatus::AuthenticationError);
    }
    // Counted before the fetch: rounds 1 to 16 ask the server, and the 17th entry ends the open
    // with an error.
    if (++request->rounds > MAX_CONFLICT_ROUNDS) {
        Log::Error(std::string(SAVED_GAMES) + "the conflicts of \"" + request->name +
                   "\" cannot be cleared");
        return mBook.Finish(request, SavedGameRequestStatus::InternalError);
    }
    mRequests.Send({"GET", Path(request->name), "", ""}, [this, request](const OnlineResponse& got) {
        // The session may have ended while the answer was on its way.
        if (!Ready()) {
            return mBook.Finish(request, SavedGameRequestStatus::AuthenticationError);
        }
        std::optional<Version> server;
        if (got.status == 404) {
            // A name the server does not have is no error: it opens as a default Version, and a
            // first commit can follow.
            server = Version{};
        } else if (got.status == 200) {
            // A body that cannot be parsed leaves `server` empty, and the open goes on to the
            // failure handling below.
            server = Parse(got.body);
        }
        if (server) {
            return Opened(request, *server);
        }
        const std::optional<OnlineFiles::Save> local = Local(request->name);
        // The local copy stands in only when the server is unavailable and the caller allowed the
        // cache; a refusal by a working server is still reported as a failure.
        if (got.unavailable() && request->source == DataSource::ReadCacheOrNetwork && local) {
            Log::Warning(std::string(SAVED_GAMES) + "\"" + request->name + "\": " + Reason(got) +
                         "; opened from this machine's copy");
            // A waiting commit is the newest data on this machine, so it is shown in place of the
            // settled data. The version stays the settled one.
            Version known{local->version, local->pendingBase ? local->pendingData : local->data,
                          local->modified, ""};
            return mBook.Finish(request, SavedGameRequestStatus::Success,
                                NewHandle(request->name, known));
        }
        Log::Error(std::string(SAVED_GAMES) + "\"" + request->name + "\" cannot be read: " +
                   Reason(got));
        mBook.Finish(request, got.unavailable()     ? SavedGameRequestStatus::TimeoutError
                              : got.status == 401 ? SavedGameRequestStatus::AuthenticationError
                                                  : SavedGameRequestStatus::InternalError);
    });
}

// Decides what a fetched version means for the local copy. Without a waiting commit the server's
// version is adopted; with one, the commit goes up if its base still matches, and otherwise the
// two are offered as a conflict.
void OnlineSavedGames::Opened(const std::shared_ptr<OpenRequest>& request, const Version& server) {
    const std::string& name = request->name;
    const std::optional<OnlineFiles::Save> local = Local(name);
    // Version numbers can be compared only within one server and account: version 4 of another
    // account says nothing about this one.
    const bool ours = local && local->server == mServer && local->account == mAccount;
    if (local && local->pendingBase) {
        // With a commit waiting on base 4 and the server at 4, it is sent and stored as version 5.
        // With the server at 6 somebody else wrote in between, and the choice goes to
        // OfferConflict.
        if (ours && *local->pendingBase == server.version) {
            // Nobody wrote since: the waiting commit simply goes up now.
            const json body{{"version", server.version},
                            {"data", OnlineFiles::Base64(local->pendingData)},
                            {"device", mDevice}};
            mRequests.Send({"PUT", Path(name), body.dump(), ""},
                           [this, request, local = *local](const OnlineResponse& put) {
                               if (put.status == 200) {
                                   OnlineFiles::Save settled = local;
                                   settled.version = local.pendingBase.value_or(0) + 1;
                                   settled.data = local.pendingData;
                                   settled.pendingBase.reset();
                                   settled.pendingData.clear();
                                   Store(request->name, settled);
                                   Log::Info(std::string(SAVED_GAMES) + "\"" + request->name +
                                             "\": the commit that waited here went up");
                               } else if (put.unavailable()) {
                                   Log::Warning(std::string(SAVED_GAMES) + "\"" + request->name +
                                                "\": " + Reason(put) + "; the commit keeps waiting");
                                   return mBook.Finish(request, SavedGameRequestStatus::TimeoutError);
                               } else if (put.status != 409) {
                                   // Refused for good (too large, a bad name): waiting would
                                   // only refuse it again at every open.
                                   Log::Error(std::string(SAVED_GAMES) + "\"" + request->name +
                                              "\": the waiting commit is refused (" + Reason(put) +
                                              "); the server's version stays");
                                   OnlineFiles::Save settled = local;
                                   settled.pendingBase.reset();
                                   settled.pendingData.clear();
                                   Store(request->name, settled);
                               }
                               // Fetches again so that the handle is built from what the server
                               // now holds. After a 409 the commit is still pending and the server
                               // has moved on, so the next round offers the conflict.
                               ContinueOpen(request);
                           });
            return;
        }
        return OfferConflict(request, server, *local);
    }
    OnlineFiles::Save seen = Blank();
    seen.version = server.version;
    seen.data = server.data;
    seen.modified = server.modified;
    // Avoids a disk write when reopening a save that has not changed. The modified time is not
    // compared, so a difference in that alone does not cause a write.
    if (!local || local->version != seen.version || local->data != seen.data || !ours) {
        Store(name, seen);
    }
    mBook.Finish(request, SavedGameRequestStatus::Success, NewHandle(name, server));
}

// The server's version is offered as the original and this machine's waiting commit as the
// unmerged one. Either choice only rewrites the local save; the next round of the open then acts
// on it.
void OnlineSavedGames::OfferConflict(const std::shared_ptr<OpenRequest>& request,
                                     const Version& server, const OnlineFiles::Save& local) {
    const SavedGameMetadata original{request->name, server.version, server.device, server.modified, 0};
    const SavedGameMetadata unmerged{request->name, local.pendingBase.value_or(0), mDevice, "", 0};
    // Keeps copies of both sides, because the choice can come long after this call has returned.
    auto choose = [this, request, server, local](bool unmergedChosen) {
        OnlineFiles::Save settled = local;
        // Stamped with the current session, so that the next round takes the save as its own and
        // can send it.
        settled.server = mServer;
        settled.account = mAccount;
        if (unmergedChosen) {
            // This machine's version goes up over the server's; the next round reads it back.
            settled.pendingBase = server.version;
        } else {
            // The server's version stays; this machine's commit is dropped.
            settled.pendingBase.reset();
            settled.pendingData.clear();
        }
        Store(request->name, settled);
        ContinueOpen(request);
    };
    // The waiting commit is newer than anything this machine saw on the server.
    mBook.Resolve(request, original, server.data, unmerged, local.pendingData, true,
                  std::move(choose));
}

SavedGameMetadata OnlineSavedGames::NewHandle(const std::string& name, const Version& version) {
    return mBook.NewHandle({name, version.version, version.device, version.modified, 0}, version.data);
}

void OnlineSavedGames::ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) {
    mBook.Read(game, Ready(), std::move(onRead));
}

// Records the commit locally, advances the handle and only then sends the PUT. The answer settles
// the record, drops it when the server refuses the data, or leaves it waiting.
void OnlineSavedGames::CommitUpdate(const SavedGameMetadata& game, std::vector<std::uint8_t> data,
                                    SavedGameWriteCallback onWritten) {
    Handle* found = mBook.AdmitCommit(game, Ready(), data.size(), MAX_DATA_BYTES, onWritten);
    if (found == nullptr) {
        return;
    }
    Handle& handle = *found;
    // Copied out of the handle, which may be gone when the answer arrives; the handler looks it up
    // again by id.
    const std::string name = handle.name;
    const std::int64_t base = handle.version;
    // Ahead of the request: a commit that never reaches the server waits here.
    OnlineFiles::Save pending = Local(name).value_or(Blank());
    // A copy left by another server or account must not be mixed with this commit, so it is
    // replaced by a blank one.
    if (pending.server != mServer || pending.account != mAccount) {
        pending = Blank();
        pending.version = base;
    }
    // One commit can wait per name: a newer one takes the place of an older one here.
    pending.pendingBase = base;
    pending.pendingData = data;
    // Stored before Send, since the worker runs jobs and requests in order: the file write comes
    // before the request.
    Store(name, pending);
    // The next commit of this handle builds on this one.
    ++handle.version;
    handle.data = data;
    // Keeps FlushPending from sending the same commit a second time while this request is under
    // way.
    ++mBusy[name];
    const json body{{"version", base}, {"data", OnlineFiles::Base64(data)}, {"device", mDevice}};
    const std::uint64_t id = game.handle;
    mRequests.Send(
        {"PUT", Path(name), body.dump(), ""},
        [this, id, game, name, base, data, onWritten = std::move(onWritten)](const OnlineResponse& put) {
            // Done first, because the paths below return at different points.
            Unbusy(name);
            SavedGameRequestStatus result = SavedGameRequestStatus::Success;
            SavedGameMetadata written = game;
            Handle* handle = mBook.Find(id);
            if (put.status == 200) {
                const json answer = json::parse(std::string_view(put.body), nullptr, false);
                // If the answer does not state a version, the one after the base is assumed: base
                // 4 gives 5.
                written.version = answer.is_object() ? answer.value("version", base + 1) : base + 1;
                written.time = answer.is_object() ? answer.value("modified", "") : "";
                // Read afresh rather than captured, because a later commit may have changed the
                // local save since the request was sent.
                OnlineFiles::Save settled = Local(name).value_or(Blank());
                settled.server = mServer;
                settled.account = mAccount;
                settled.version = written.version;
                settled.data = data;
                settled.modified = written.time;
                // A later commit of this machine may be waiting already: it stays.
                if (settled.pendingBase && *settled.pendingBase == base) {
                    settled.pendingBase.reset();
                    settled.pendingData.clear();
                }
                Store(name, settled);
            } else {
                if (put.status == 409) {
                    Log::Warning(std::string(SAVED_GAMES) + "\"" + name +
                                 "\" was written by another device since it was opened; the "
                                 "commit waits here for the next open");
                    // IsOpen now reports the handle as closed. The commit stays pending, and the
                    // next open can offer it against the other device's version.
                    if (handle != nullptr) handle->stale = true;
                } else if (put.reached() && !put.unavailable() && put.status != 401) {
                    Log::Error(std::string(SAVED_GAMES) + "\"" + name + "\": the commit is refused (" +
                               Reason(put) + ")");
                    OnlineFiles::Save settled = Local(name).value_or(Blank());
                    if (settled.pendingBase && *settled.pendingBase == base) {
                        settled.pendingBase.reset();
                        settled.pendingData.clear();
                        Store(name, settled);
                    }
                    // Undoes the advance made when sending, but only if no later commit has
                    // advanced the handle further: from base 4, a handle at 5 returns to 4 and one
                    // at 6 is left alone.
                    if (handle != nullptr && handle->version == base + 1) {
                        handle->version = base;
                    }
                    if (onWritten) onWritten(SavedGameRequestStatus::BadInputError, written);
                    return;
                } else {
                    Log::Warning(std::string(SAVED_GAMES) + "\"" + name + "\": " + Reason(put) +
                                 "; the commit waits on this machine");
                    // The handle goes back to what the server still holds.
                    if (handle != nullptr && handle->version == base + 1) {
                        handle->version = base;
                    }
                }
                // Shared by the 409 and the unreachable server: in both cases the data is kept
                // here but is not yet on the server.
                result = SavedGameRequestStatus::ConflictPending;
            }
            if (onWritten) onWritten(result, written);
        });
}

bool OnlineSavedGames::IsOpen(const SavedGameMetadata& game) const {
    const Handle* handle = mBook.Find(game.handle);
    return Ready() && handle != nullptr && !handle->stale;
}

// Answers from the local copy without asking the server, and needs no open handle. It gives the
// settled data, not a commit still waiting, and treats empty data as no save. The name is checked
// before Local may read a file for it.
std::optional<std::vector<std::uint8_t>> OnlineSavedGames::Peek(const std::string& name) const {
    const std::optional<OnlineFiles::Save> local = SavedGameBook::ValidName(name, MAX_NAME) ? Local(name) : std::nullopt;
    if (!local || local->data.empty()) {
        return std::nullopt;
    }
    return local->data;
}

// Counts the saves in memory whichever account they belong to, while FlushPending sends only those
// of the current one.
std::size_t OnlineSavedGames::pendingCount() const {
    std::size_t count = 0;
    for (const auto& [name, save] : mKnown) {
        count += save.pendingBase ? 1 : 0;
    }
    return count;
}

// Sends at most one waiting commit per call; after `done(true)` the caller can call again for the
// next. A false means nothing was sent or the commit did not go up.
void OnlineSavedGames::FlushPending(std::function<void(bool sent)> done) {
    if (!Ready()) {
        return done(false);
    }
    for (const auto& [name, save] : mKnown) {
        // A busy name is passed over because its open or commit is already dealing with the save.
        if (!save.pendingBase || mBusy.count(name) || save.server != mServer ||
            save.account != mAccount) {
            continue;
        }
        // Copied, because the entry in mKnown may change before the answer arrives.
        const std::string which = name;
        const OnlineFiles::Save waiting = save;
        const json body{{"version", *save.pendingBase},
                        {"data", OnlineFiles::Base64(save.pendingData)},
                        {"device", mDevice}};
        ++mBusy[which];
        mRequests.Send({"PUT", Path(which), body.dump(), ""},
                       [this, which, waiting, done = std::move(done)](const OnlineResponse& put) {
                           Unbusy(which);
                           if (put.status != 200) {
                               // Written over elsewhere (the next open resolves it) or still
                               // out of reach: it keeps waiting.
                               if (put.status == 409) {
                                   for (auto& [id, handle] : mBook.handles()) {
                                       // These handles stand on a version that has been replaced,
                                       // so the name has to be opened again.
                                       if (handle.name == which) handle.stale = true;
                                   }
                               }
                               return done(false);
                           }
                           const std::int64_t base = *waiting.pendingBase;
                           OnlineFiles::Save settled = Local(which).value_or(waiting);
                           settled.version = base + 1;
                           settled.data = waiting.pendingData;
                           // The base alone does not tell the commits apart: a handle still at
                           // base 4 may have committed other data on the same base meanwhile. Only
                           // the commit that was sent is cleared.
                           if (settled.pendingBase == waiting.pendingBase &&
                               settled.pendingData == waiting.pendingData) {
                               settled.pendingBase.reset();
                               settled.pendingData.clear();
                           }
                           Store(which, settled);
                           // Handles opened at the base now stand on the version sent.
                           for (auto& [id, handle] : mBook.handles()) {
                               // Without this, the handle's next commit would still name the old
                               // base and be refused as a conflict with this machine's own upload.
                               // Handles at another version are left as they are.
                               if (handle.name == which && handle.version == base) {
                                   handle.version = base + 1;
                                   handle.data = waiting.pendingData;
                               }
                           }
                           Log::Info(std::string(SAVED_GAMES) + "\"" + which +
                                     "\": the commit that waited here went up");
                           done(true);
                       });
        // Ends the loop after one request; `done` now belongs to its handler.
        return;
    }
    // No save in memory was fit to send.
    done(false);
}

}  // namespace vorlix
