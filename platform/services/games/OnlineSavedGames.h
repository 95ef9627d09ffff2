#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/games/OnlineFiles.h"
#include "platform/services/games/OnlineRequests.h"
#include "platform/services/games/SavedGameBook.h"
#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// The saved games kept on the server. A commit names the version its handle was opened at;
// the server refuses it (409) when another device wrote since. A commit is written ahead to
// `saves/online/` and cleared there once the server has it, so one that cannot reach the
// server (or is refused) waits on this machine: the next open sends it when nobody wrote
// since, else offers both versions to the game's conflict resolver; FlushPending sends the
// ones nobody wrote over while the game plays on.
class OnlineSavedGames {
public:
    // A saved game's data is at most this large on the server.
    static constexpr std::size_t MAX_DATA_BYTES = 64 << 10;

    // Names of saved games are at most this long.
    static constexpr std::size_t MAX_NAME = 64;

    OnlineSavedGames(OnlineFiles files, OnlineRequests& requests);

    void setTurnedOn(bool on) { mTurnedOn = on; }
    // `server` and `account` tell apart what this machine keeps for each account.
    void SignedIn(const std::string& server, std::int64_t account, const std::string& device);
    void SignedOut();

    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict,
                                          SavedGameConflictCallback onConflict,
                                          SavedGameOpenCallback onOpened);
    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             SavedGameOpenCallback onOpened);
    void ReadBinaryData(const SavedGameMetadata& game, SavedGameReadCallback onRead);
    void CommitUpdate(const SavedGameMetadata& game, std::vector<std::uint8_t> data,
                      SavedGameWriteCallback onWritten);
    bool IsOpen(const SavedGameMetadata& game) const;
    std::optional<std::vector<std::uint8_t>> Peek(const std::string& name) const;

    // Sends one waiting commit whose base is still the server's version; `done(true)` when
    // one went up (call again for the next), false when none could.
    void FlushPending(std::function<void(bool sent)> done);
    // Saved games with a commit waiting on this machine.
    std::size_t pendingCount() const;

private:
    using OpenRequest = SavedGameBook::OpenRequest;
    using Handle = SavedGameBook::Handle;
    struct Version {
        std::int64_t version = 0;
        SavedGameData data;
        std::string modified;
        std::string device;
    };

    bool Ready() const { return mTurnedOn && mSignedIn; }
    void StartOpen(std::shared_ptr<OpenRequest> request);
    void ContinueOpen(const std::shared_ptr<OpenRequest>& request);
    void Opened(const std::shared_ptr<OpenRequest>& request, const Version& server);
    void OfferConflict(const std::shared_ptr<OpenRequest>& request, const Version& server,
                       const OnlineFiles::Save& local);
    // One open or commit of `name` fewer on its way.
    void Unbusy(const std::string& name);
    SavedGameMetadata NewHandle(const std::string& name, const Version& version);
    // What this machine keeps of `name` for the signed-in account; none for another's.
    std::optional<OnlineFiles::Save> Local(const std::string& name) const;
    OnlineFiles::Save Blank() const;
    static std::optional<Version> Parse(const std::string& body);
    std::string Path(const std::string& name) const;
    // Keeps `save` as this machine's copy of `name`; the file is written on the worker, in
    // order with the requests.
    void Store(const std::string& name, OnlineFiles::Save save);

    OnlineFiles mFiles;
    OnlineRequests& mRequests;
    bool mTurnedOn = false;
    bool mSignedIn = false;
    std::string mServer;
    std::int64_t mAccount = 0;
    std::string mDevice;
    SavedGameBook mBook;
    // Names with an open or a commit on its way: a flush leaves them alone.
    std::map<std::string, int> mBusy;
    // This machine's copies, as the files hold them once the worker has written them.
    mutable std::map<std::string, OnlineFiles::Save> mKnown;
};

}  // namespace vorlix
