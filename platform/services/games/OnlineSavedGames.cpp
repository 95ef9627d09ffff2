#include "platform/services/games/OnlineSavedGames.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* SAVED_GAMES = "Online saved games: ";
constexpr int MAX_CONFLICT_ROUNDS = 16;

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string Reason(const OnlineResponse& response) {
    if (!response.reached()) {
        return "the server cannot be reached (" + response.error + ")";
    }
    const json body = json::parse(response.body, nullptr, false);
    std::string code = body.is_object() ? body.value("error", "") : "";
    return "HTTP " + std::to_string(response.status) + (code.empty() ? "" : " " + code);
}

}  // namespace

void OnlineSavedGames::SignedIn(const std::string& server, std::int64_t account,
                                const std::string& device) {
    mServer = server;
    mAccount = account;
    mDevice = device;
    mSignedIn = true;
    // Commits left waiting by an earlier run are known from the start, to be flushed.
    std::error_code ignored;
    const fs::path folder = fs::path(mFiles.dataDir()) / "saves" / OnlineFiles::FOLDER;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".json") {
            const std::string name = file.substr(0, file.size() - 5);
            if (ValidName(name) && !mKnown.count(name)) {
                if (auto save = mFiles.ReadSave(name)) {
                    mKnown[name] = *save;
                }
            }
        }
    }
}

void OnlineSavedGames::SignedOut() {
    mSignedIn = false;
    mHandles.clear();
}

std::string OnlineSavedGames::Path(const std::string& name) const {
    return "/v1/accounts/me/saves/" + name;
}

OnlineFiles::Save OnlineSavedGames::Blank() const {
    OnlineFiles::Save save;
    save.server = mServer;
    save.account = mAccount;
    return save;
}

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

void OnlineSavedGames::Store(const std::string& name, OnlineFiles::Save save) {
    mKnown[name] = save;
    mRequests.RunOnWorker([files = mFiles, name, save = std::move(save)] {
        std::string error;
        // A failed write leaves the file as it was; the copy in memory still goes up.
        files.WriteSave(name, save, error);
    });
}

std::optional<OnlineSavedGames::Version> OnlineSavedGames::Parse(const std::string& body) {
    const json document = json::parse(body, nullptr, false);
    if (!document.is_object() || !document.contains("version") ||
        !document["version"].is_number_integer()) {
        return std::nullopt;
    }
    Version version;
    version.version = document["version"].get<std::int64_t>();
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
    StartOpen(std::make_shared<OpenRequest>(
        OpenRequest{name, source, ConflictResolutionStrategy::UseManual, prefetchDataOnConflict,
                    std::move(onConflict), std::move(onOpened)}));
}

void OnlineSavedGames::OpenWithAutomaticConflictResolution(const std::string& name,
                                                           DataSource source,
                                                           ConflictResolutionStrategy strategy,
                                                           SavedGameOpenCallback onOpened) {
    if (strategy == ConflictResolutionStrategy::UseManual) {
        strategy = ConflictResolutionStrategy::UseMostRecentlyModified;
    }
    StartOpen(std::make_shared<OpenRequest>(
        OpenRequest{name, source, strategy, false, nullptr, std::move(onOpened)}));
}

void OnlineSavedGames::StartOpen(std::shared_ptr<OpenRequest> request) {
    if (!Ready()) {
        Log::Warning(std::string(SAVED_GAMES) + "open of \"" + request->name +
                     "\" while signed out or with saved games off");
        return FinishOpen(request, SavedGameRequestStatus::AuthenticationError);
    }
    if (!ValidName(request->name)) {
        Log::Error(std::string(SAVED_GAMES) + "\"" + request->name +
                   "\" is not a saved-game name (letters, digits, '_' and '-')");
        return FinishOpen(request, SavedGameRequestStatus::BadInputError);
    }
    ++mBusy[request->name];
    ContinueOpen(request);
}

void OnlineSavedGames::ContinueOpen(const std::shared_ptr<OpenRequest>& request) {
    if (!Ready()) {
        return FinishOpen(request, SavedGameRequestStatus::AuthenticationError);
    }
    if (++request->rounds > MAX_CONFLICT_ROUNDS) {
        Log::Error(std::string(SAVED_GAMES) + "the conflicts of \"" + request->name +
                   "\" cannot be cleared");
        return FinishOpen(request, SavedGameRequestStatus::InternalError);
    }
    mRequests.Send({"GET", Path(request->name), "", ""}, [this, request](const OnlineResponse& got) {
        if (!Ready()) {
            return FinishOpen(request, SavedGameRequestStatus::AuthenticationError);
        }
        std::optional<Version> server;
        if (got.status == 404) {
            server = Version{};
        } else if (got.status == 200) {
            server = Parse(got.body);
        }
        if (server) {
            return Opened(request, *server);
        }
        const std::optional<OnlineFiles::Save> local = Local(request->name);
        if (got.unavailable() && request->source == DataSource::ReadCacheOrNetwork && local) {
            Log::Warning(std::string(SAVED_GAMES) + "\"" + request->name + "\": " + Reason(got) +
                         "; opened from this machine's copy");
            Version known{local->version, local->pendingBase ? local->pendingData : local->data,
                          local->modified, ""};
            return FinishOpen(request, SavedGameRequestStatus::Success,
                              NewHandle(request->name, known));
        }
        Log::Error(std::string(SAVED_GAMES) + "\"" + request->name + "\" cannot be read: " +
                   Reason(got));
        FinishOpen(request, got.unavailable() ? SavedGameRequestStatus::TimeoutError
                            : got.status == 401 ? SavedGameRequestStatus::AuthenticationError
                                                : SavedGameRequestStatus::InternalError);
    });
}

void OnlineSavedGames::Opened(const std::shared_ptr<OpenRequest>& request, const Version& server) {
    const std::string& name = request->name;
    const std::optional<OnlineFiles::Save> local = Local(name);
    const bool ours = local && local->server == mServer && local->account == mAccount;
    if (local && local->pendingBase) {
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
                                   return FinishOpen(request, SavedGameRequestStatus::TimeoutError);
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
    if (!local || local->version != seen.version || local->data != seen.data || !ours) {
        Store(name, seen);
    }
    FinishOpen(request, SavedGameRequestStatus::Success, NewHandle(name, server));
}

void OnlineSavedGames::OfferConflict(const std::shared_ptr<OpenRequest>& request,
                                     const Version& server, const OnlineFiles::Save& local) {
    SavedGameMetadata original{request->name, server.version, server.device, server.modified,
                               mNextHandle++};
    SavedGameMetadata unmerged{request->name, local.pendingBase.value_or(0), mDevice, "",
                               mNextHandle++};
    auto choose = [this, request, server, local, original,
                   unmerged](const SavedGameMetadata& chosen) {
        if (chosen.handle != original.handle && chosen.handle != unmerged.handle) {
            Log::Error(std::string(SAVED_GAMES) + "the conflict of \"" + request->name +
                       "\" was answered with neither version");
            return FinishOpen(request, SavedGameRequestStatus::BadInputError);
        }
        OnlineFiles::Save settled = local;
        if (chosen.handle == original.handle) {
            // The server's version stays; this machine's commit is dropped.
            settled.server = mServer;
            settled.account = mAccount;
            settled.pendingBase.reset();
            settled.pendingData.clear();
            Store(request->name, settled);
            return ContinueOpen(request);
        }
        // This machine's version goes up over the server's; the next round reads it back.
        settled.server = mServer;
        settled.account = mAccount;
        settled.pendingBase = server.version;
        Store(request->name, settled);
        ContinueOpen(request);
    };
    switch (request->strategy) {
        case ConflictResolutionStrategy::UseManual: {
            SavedGameConflictResolver resolver(std::move(choose));
            SavedGameData originalData = request->prefetch ? server.data : SavedGameData();
            SavedGameData unmergedData = request->prefetch ? local.pendingData : SavedGameData();
            mRequests.Later([request, resolver, original, unmerged,
                             originalData = std::move(originalData),
                             unmergedData = std::move(unmergedData)] {
                if (request->onConflict) {
                    request->onConflict(resolver, original, originalData, unmerged, unmergedData);
                }
            });
            return;
        }
        case ConflictResolutionStrategy::UseOriginal:
            return choose(original);
        case ConflictResolutionStrategy::UseUnmerged:
            return choose(unmerged);
        case ConflictResolutionStrategy::UseMostRecentlyModified:
            // The waiting commit is newer than anything this machine saw on the server.
            return choose(unmerged);
    }
}

void OnlineSavedGames::FinishOpen(const std::shared_ptr<OpenRequest>& request,
                                  SavedGameRequestStatus status, SavedGameMetadata game) {
    if (auto busy = mBusy.find(request->name); busy != mBusy.end() && --busy->second <= 0) {
        mBusy.erase(busy);
    }
    mRequests.Later([request, status, game = std::move(game)] {
        if (request->onOpened) {
            request->onOpened(status, game);
        }
    });
}

SavedGameMetadata OnlineSavedGames::NewHandle(const std::string& name, const Version& version) {
    SavedGameMetadata game{name, version.version, version.device, version.modified, mNextHandle++};
    mHandles[game.handle] = Handle{name, version.version, version.data, false};
    return game;
}

void OnlineSavedGames::ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead) {
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    SavedGameData data;
    const auto handle = mHandles.find(game.handle);
    if (!Ready()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (handle == mHandles.end() || handle->second.name != game.name) {
        Log::Error(std::string(SAVED_GAMES) + "read of a saved game that was not opened");
        status = SavedGameRequestStatus::BadInputError;
    } else {
        data = handle->second.data;
    }
    mRequests.Later([onRead = std::move(onRead), status, data = std::move(data)] {
        if (onRead) onRead(status, data);
    });
}

void OnlineSavedGames::CommitUpdate(const SavedGameMetadata& game, std::vector<std::uint8_t> data,
                                    SavedGameWriteCallback onWritten) {
    const auto found = mHandles.find(game.handle);
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    if (!Ready()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (found == mHandles.end() || found->second.name != game.name) {
        Log::Error(std::string(SAVED_GAMES) + "commit to a saved game that was not opened");
        status = SavedGameRequestStatus::BadInputError;
    } else if (data.size() > MAX_DATA_BYTES) {
        Log::Error(std::string(SAVED_GAMES) + "a commit of " + std::to_string(data.size()) +
                   " bytes is too large");
        status = SavedGameRequestStatus::BadInputError;
    }
    if (status != SavedGameRequestStatus::Success) {
        mRequests.Later([onWritten = std::move(onWritten), status, game] {
            if (onWritten) onWritten(status, game);
        });
        return;
    }
    Handle& handle = found->second;
    const std::string name = handle.name;
    const std::int64_t base = handle.version;
    // Ahead of the request: a commit that never reaches the server waits here.
    OnlineFiles::Save pending = Local(name).value_or(Blank());
    if (pending.server != mServer || pending.account != mAccount) {
        pending = Blank();
        pending.version = base;
    }
    pending.pendingBase = base;
    pending.pendingData = data;
    Store(name, pending);
    // The next commit of this handle builds on this one.
    ++handle.version;
    handle.data = data;
    ++mBusy[name];
    const json body{{"version", base}, {"data", OnlineFiles::Base64(data)}, {"device", mDevice}};
    const std::uint64_t id = game.handle;
    mRequests.Send(
        {"PUT", Path(name), body.dump(), ""},
        [this, id, game, name, base, data, onWritten = std::move(onWritten)](const OnlineResponse& put) {
            if (auto busy = mBusy.find(name); busy != mBusy.end() && --busy->second <= 0) {
                mBusy.erase(busy);
            }
            SavedGameRequestStatus result = SavedGameRequestStatus::Success;
            SavedGameMetadata written = game;
            const auto handle = mHandles.find(id);
            if (put.status == 200) {
                const json answer = json::parse(put.body, nullptr, false);
                written.version = answer.is_object() ? answer.value("version", base + 1) : base + 1;
                written.time = answer.is_object() ? answer.value("modified", "") : "";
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
                    if (handle != mHandles.end()) handle->second.stale = true;
                } else if (put.reached() && !put.unavailable() && put.status != 401) {
                    Log::Error(std::string(SAVED_GAMES) + "\"" + name + "\": the commit is refused (" +
                               Reason(put) + ")");
                    OnlineFiles::Save settled = Local(name).value_or(Blank());
                    if (settled.pendingBase && *settled.pendingBase == base) {
                        settled.pendingBase.reset();
                        settled.pendingData.clear();
                        Store(name, settled);
                    }
                    if (handle != mHandles.end() && handle->second.version == base + 1) {
                        handle->second.version = base;
                    }
                    if (onWritten) onWritten(SavedGameRequestStatus::BadInputError, written);
                    return;
                } else {
                    Log::Warning(std::string(SAVED_GAMES) + "\"" + name + "\": " + Reason(put) +
                                 "; the commit waits on this machine");
                    // The handle goes back to what the server still holds.
                    if (handle != mHandles.end() && handle->second.version == base + 1) {
                        handle->second.version = base;
                    }
                }
                result = SavedGameRequestStatus::ConflictPending;
            }
            if (onWritten) onWritten(result, written);
        });
}

bool OnlineSavedGames::IsOpen(const SavedGameMetadata& game) const {
    const auto handle = mHandles.find(game.handle);
    return Ready() && handle != mHandles.end() && !handle->second.stale;
}

std::optional<std::vector<std::uint8_t>> OnlineSavedGames::Peek(const std::string& name) const {
    const std::optional<OnlineFiles::Save> local = ValidName(name) ? Local(name) : std::nullopt;
    if (!local || local->data.empty()) {
        return std::nullopt;
    }
    return local->data;
}

std::size_t OnlineSavedGames::pendingCount() const {
    std::size_t count = 0;
    for (const auto& [name, save] : mKnown) {
        count += save.pendingBase ? 1 : 0;
    }
    return count;
}

void OnlineSavedGames::FlushPending(std::function<void(bool sent)> done) {
    if (!Ready()) {
        return done(false);
    }
    for (const auto& [name, save] : mKnown) {
        if (!save.pendingBase || mBusy.count(name) || save.server != mServer ||
            save.account != mAccount) {
            continue;
        }
        const std::string which = name;
        const OnlineFiles::Save waiting = save;
        const json body{{"version", *save.pendingBase},
                        {"data", OnlineFiles::Base64(save.pendingData)},
                        {"device", mDevice}};
        ++mBusy[which];
        mRequests.Send({"PUT", Path(which), body.dump(), ""},
                       [this, which, waiting, done = std::move(done)](const OnlineResponse& put) {
                           if (auto busy = mBusy.find(which); busy != mBusy.end() && --busy->second <= 0) {
                               mBusy.erase(busy);
                           }
                           if (put.status != 200) {
                               // Written over elsewhere (the next open resolves it) or still
                               // out of reach: it keeps waiting.
                               if (put.status == 409) {
                                   for (auto& [id, handle] : mHandles) {
                                       if (handle.name == which) handle.stale = true;
                                   }
                               }
                               return done(false);
                           }
                           const std::int64_t base = *waiting.pendingBase;
                           OnlineFiles::Save settled = Local(which).value_or(waiting);
                           settled.version = base + 1;
                           settled.data = waiting.pendingData;
                           if (settled.pendingBase == waiting.pendingBase &&
                               settled.pendingData == waiting.pendingData) {
                               settled.pendingBase.reset();
                               settled.pendingData.clear();
                           }
                           Store(which, settled);
                           // Handles opened at the base now stand on the version sent.
                           for (auto& [id, handle] : mHandles) {
                               if (handle.name == which && handle.version == base) {
                                   handle.version = base + 1;
                                   handle.data = waiting.pendingData;
                               }
                           }
                           Log::Info(std::string(SAVED_GAMES) + "\"" + which +
                                     "\": the commit that waited here went up");
                           done(true);
                       });
        return;
    }
    done(false);
}

}  // namespace vorlix
