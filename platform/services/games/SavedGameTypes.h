#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// The vocabulary of the saved-games service: request statuses, open settings, a saved game's
// metadata (its handle) and the conflict resolver.

enum class SavedGameRequestStatus : std::uint8_t {
    Success,
    // The cloud could not be reached (the cloud folder is missing or unreadable).
    TimeoutError,
    // Not signed in, or saved games were not turned on.
    AuthenticationError,
    // A name, handle or payload the service cannot take.
    BadInputError,
    // The commit did not reach the cloud: it waits on this machine and the next open
    // offers it as a conflict (another writer committed since the open, or the write failed).
    ConflictPending,
    InternalError,
};

std::string_view StatusName(SavedGameRequestStatus status);

enum class DataSource : std::uint8_t {
    // The copy this machine last saw when the cloud cannot be reached, else the cloud.
    ReadCacheOrNetwork,
    ReadNetworkOnly,
};

enum class ConflictResolutionStrategy : std::uint8_t {
    // The game chooses through the conflict callback.
    UseManual,
    UseOriginal,
    UseUnmerged,
    UseMostRecentlyModified,
};

// One version of a saved game, and the handle of an open one. `handle` is 0 for a version
// offered in a conflict that was never opened.
struct SavedGameMetadata {
    std::string name;
    std::int64_t version = 0;
    std::string writer;
    // ISO 8601, UTC; empty when unknown.
    std::string time;
    std::uint64_t handle = 0;

    bool valid() const { return !name.empty(); }
};

// The change of a commit to the description, cover image and played time: the game never
// sets them, so the update is always empty.
struct SavedGameMetadataUpdate {};

// Completes an open that found two versions: the chosen one becomes the saved game. The
// first choice counts; later ones, and choices after the open has ended, do nothing.
class SavedGameConflictResolver {
public:
    using Choose = std::function<void(const SavedGameMetadata& chosen)>;

    SavedGameConflictResolver() = default;
    explicit SavedGameConflictResolver(Choose choose)
        : mChoose(std::make_shared<Choose>(std::move(choose))) {}

    void ChooseMetadata(const SavedGameMetadata& chosen) const {
        if (mChoose && *mChoose) {
            const Choose choose = std::move(*mChoose);
            *mChoose = nullptr;
            choose(chosen);
        }
    }

private:
    std::shared_ptr<Choose> mChoose;
};

using SavedGameData = std::vector<std::uint8_t>;
using SavedGameOpenCallback = std::function<void(SavedGameRequestStatus, SavedGameMetadata)>;
using SavedGameWriteCallback = SavedGameOpenCallback;
using SavedGameReadCallback = std::function<void(SavedGameRequestStatus, SavedGameData)>;
// (resolver, original, original's data, unmerged, unmerged's data); the data are empty when
// the open did not ask for them to be fetched.
using SavedGameConflictCallback =
    std::function<void(SavedGameConflictResolver, SavedGameMetadata, SavedGameData,
                       SavedGameMetadata, SavedGameData)>;

}  // namespace vorlix
