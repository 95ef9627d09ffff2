#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/services/games/SavedGameTypes.h"

namespace vorlix {

// What every kind of saved games keeps alike: the open requests, the handles of the saved
// games opened, the settling of a conflict by the open's strategy, and the answers, each
// posted for a later frame through `post` (the owner's queue, so that they keep their order
// with the owner's other answers). Where the versions are kept (a cloud folder, a server) is
// the owner's business.
class SavedGameBook {
public:
    using Post = std::function<void(std::function<void()> call)>;

    struct OpenRequest {
        std::string name;
        DataSource source;
        ConflictResolutionStrategy strategy;
        bool prefetch;
        SavedGameConflictCallback onConflict;
        SavedGameOpenCallback onOpened;
        // Conflicts settled so far by this open.
        int rounds = 0;
    };
    struct Handle {
        std::string name;
        std::int64_t version = 0;
        SavedGameData data;
        // A commit was refused since it was opened: the game opens again before it writes.
        bool stale = false;
    };

    // Letters, digits, '_' and '-' only, 1 to `maxLength` of them: a name never leaves a
    // folder or a path.
    static bool ValidName(const std::string& name, std::size_t maxLength);

    static OpenRequest ManualOpen(const std::string& name, DataSource source, bool prefetch,
                                  SavedGameConflictCallback onConflict,
                                  SavedGameOpenCallback onOpened);
    // An automatic open that names the manual strategy has nobody to ask: the newer wins.
    static OpenRequest AutomaticOpen(const std::string& name, DataSource source,
                                     ConflictResolutionStrategy strategy,
                                     SavedGameOpenCallback onOpened);

    // `logPrefix` begins every line logged; names are at most `maxName` long.
    SavedGameBook(std::string logPrefix, std::size_t maxName, Post post);

    // Runs as each open ends, just before its answer is posted.
    void setOnFinish(std::function<void(const OpenRequest& request)> onFinish) {
        mOnFinish = std::move(onFinish);
    }
    // Whether an open may start; when not (signed out, saved games off, a name that is not a
    // saved game's) it is answered and logged.
    bool Admit(const std::shared_ptr<OpenRequest>& request, bool ready);
    void Finish(const std::shared_ptr<OpenRequest>& request, SavedGameRequestStatus status,
                SavedGameMetadata game = {});
    // Settles a conflict between `original` (the version kept) and `unmerged` (this machine's)
    // by the open's strategy or, for a manual open, by asking the game. `choose` hears which
    // side was taken; an answer naming neither side ends the open as bad input.
    void Resolve(const std::shared_ptr<OpenRequest>& request, SavedGameMetadata original,
                 const SavedGameData& originalData, SavedGameMetadata unmerged,
                 const SavedGameData& unmergedData, bool unmergedIsNewer,
                 std::function<void(bool unmergedChosen)> choose);

    // A handle for `game` as opened, with its data.
    SavedGameMetadata NewHandle(SavedGameMetadata game, SavedGameData data);
    Handle* Find(std::uint64_t handle);
    const Handle* Find(std::uint64_t handle) const;
    std::map<std::uint64_t, Handle>& handles() { return mHandles; }
    void ClearHandles() { mHandles.clear(); }

    // Answers with the data `game` was opened with (a snapshot: later commits elsewhere do
    // not change it).
    void Read(const SavedGameMetadata& game, bool ready, SavedGameReadCallback onRead);
    // The handle a commit of `bytes` (at most `maxBytes`) goes to; none when it cannot (the
    // commit is then answered and logged).
    Handle* AdmitCommit(const SavedGameMetadata& game, bool ready, std::size_t bytes,
                        std::size_t maxBytes, SavedGameWriteCallback& onWritten);
    void Answer(SavedGameWriteCallback onWritten, SavedGameRequestStatus status,
                SavedGameMetadata game);

private:
    std::string mLogPrefix;
    std::size_t mMaxName;
    Post mPost;
    std::function<void(const OpenRequest&)> mOnFinish;
    std::map<std::uint64_t, Handle> mHandles;
    std::uint64_t mNextHandle = 1;
};

}  // namespace vorlix
