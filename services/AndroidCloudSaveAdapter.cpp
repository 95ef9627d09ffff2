/*
 * Keeps the player's level in one saved game of the platform's game services. Sign-in starts a
 * chain of asynchronous steps: open, settle a conflict if there is one, read, decode, and hand the
 * level to the callback. The open also stores the metadata handle that SaveGame needs, so nothing
 * can be saved before one has succeeded. Platform callbacks hold weak pointers, so a late answer
 * to a destroyed adapter is dropped.
 */
#include "services/AndroidCloudSaveAdapter.h"

#include <utility>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/services/games/GameServices.h"
#include "flow/PlayerPrefsService.h"
#include "services/SocialService.h"

namespace vorlix {
namespace {

constexpr const char* PREFIX = "[AndroidCloudSaveAdapter] ";

const char* Bool(bool value) {
    return value ? "True" : "False";
}

std::string Status(SavedGameRequestStatus status) {
    return std::string(StatusName(status));
}

}  // namespace

// The sign-in handler captures a bare `this`, so it must be removed before the adapter goes. The
// token built from `this` is the one Initialize registered it under.
AndroidCloudSaveAdapter::~AndroidCloudSaveAdapter() {
    if (SocialService* social = mSocialService.get()) {
        social->OnAuthenticateSuccess.Remove(EventToken{this});
    }
}

// Level 300 is 0x12C and becomes the bytes 44, 1, 0, 0. Shifting the unsigned value keeps the
// result the same whatever the machine's byte order.
SavedGameData AndroidCloudSaveAdapter::Encode(std::int32_t levelID) {
    const auto value = static_cast<std::uint32_t>(levelID);
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Reverses Encode, then checks the range: 44, 1, 0, 0 gives 44 + 1 * 256 = 300.
std::optional<std::int32_t> AndroidCloudSaveAdapter::LevelOf(const SavedGameData& data) {
    if (data.size() != PAYLOAD_BYTES) {
        return std::nullopt;
    }
    // Each byte is widened to unsigned before its shift; otherwise it would become a signed int,
    // and a high byte of 128 or more would reach the sign bit.
    const std::uint32_t value = static_cast<std::uint32_t>(data[0]) |
                                static_cast<std::uint32_t>(data[1]) << 8 |
                                static_cast<std::uint32_t>(data[2]) << 16 |
                                static_cast<std::uint32_t>(data[3]) << 24;
    const auto level = static_cast<std::int64_t>(static_cast<std::int32_t>(value));
    if (level < PlayerPrefsService::FIRST_LEVEL || level > PlayerPrefsService::LAST_LEVEL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(level);
}

// Adds the log lines to LevelOf's verdict. An empty payload returns early without a warning, since
// a saved game nobody has written to yet is no error.
std::optional<std::int32_t> AndroidCloudSaveAdapter::Decode(const SavedGameData& data) {
    if (data.empty()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> level = LevelOf(data);
    if (data.size() != PAYLOAD_BYTES) {
        Log::Warning(std::string(PREFIX) + "Saved data of " + std::to_string(data.size()) +
                     " bytes is not a level (a level is " + std::to_string(PAYLOAD_BYTES) +
                     " bytes); it counts as empty.");
    } else if (!level) {
        // LevelOf gives no number for a level out of range, so it is put together again here for
        // the message.
        const auto value = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
            static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
        Log::Warning(std::string(PREFIX) + "Saved data holds level " + std::to_string(value) +
                     ", which no player reaches; it counts as empty.");
    }
    return level;
}

// Looked up on each use instead of being kept; callers must handle null.
GameServices* AndroidCloudSaveAdapter::services() const {
    return mEngine.GetSystem<GameServices>();
}

bool AndroidCloudSaveAdapter::authenticated() const {
    const SocialService* social = mSocialService.get();
    return social != nullptr && social->authenticated();
}

void AndroidCloudSaveAdapter::setOnSaveLoaded(SaveLoaded onSaveLoaded) {
    mOnSaveLoaded = std::move(onSaveLoaded);
}

// Must run before a sign-in can have any effect: it sets the name to open and subscribes to the
// event.
void AndroidCloudSaveAdapter::Initialize(const std::string& saveName) {
    mSaveName = saveName;
    mSocialService = &SocialService::Instance();
    mSocialService->OnAuthenticateSuccess.Add(EventToken{this}, [this] { OnAuthenticated(); });
}

void AndroidCloudSaveAdapter::OnAuthenticated() {
    OpenSavedGame();
}

void AndroidCloudSaveAdapter::OpenSavedGame() {
    Log::Info(std::string(PREFIX) + "OpenSavedGame(), authenticated: " + Bool(authenticated()));
    GameServices* platform = services();
    if (platform == nullptr) {
        return;
    }
    // The answers may come after the adapter is gone with its scene.
    std::weak_ptr<AndroidCloudSaveAdapter> self = weak_from_this();
    // The first callback runs when two versions of the save collide and must choose one; the
    // second receives the outcome of the open.
    platform->OpenWithManualConflictResolution(
        mSaveName, DataSource::ReadCacheOrNetwork, true,
        [self](SavedGameConflictResolver resolver, SavedGameMetadata original,
               SavedGameData originalData, SavedGameMetadata unmerged, SavedGameData unmergedData) {
            if (auto adapter = self.lock()) {
                adapter->ConflictResolver(resolver, original, originalData, unmerged, unmergedData);
            }
        },
        [self](SavedGameRequestStatus status, SavedGameMetadata game) {
            if (auto adapter = self.lock()) {
                adapter->OnSavedGameOpened(status, game);
            }
        });
}

void AndroidCloudSaveAdapter::OnSavedGameOpened(SavedGameRequestStatus status,
                                                const SavedGameMetadata& game) {
    Log::Info(std::string(PREFIX) + "OnSavedGameOpened(), status: " + Status(status));
    // A failed open keeps the handle of an earlier successful one.
    if (status != SavedGameRequestStatus::Success) {
        return;
    }
    // Stored before the read, so saving becomes possible even if the read fails or finds no level.
    mGameMetadata = game;
    GameServices* platform = services();
    if (platform == nullptr) {
        return;
    }
    std::weak_ptr<AndroidCloudSaveAdapter> self = weak_from_this();
    platform->ReadBinaryData(game, [self](SavedGameRequestStatus readStatus, SavedGameData data) {
        if (auto adapter = self.lock()) {
            adapter->OnSavedGameDataRead(readStatus, data);
        }
    });
}

void AndroidCloudSaveAdapter::OnSavedGameDataRead(SavedGameRequestStatus status,
                                                  const SavedGameData& data) {
    Log::Info(std::string(PREFIX) + "OnSavedGameDataRead(), status: " + Status(status));
    // Without a callback there is nobody to hand the level to, so the data is not even decoded.
    if (status != SavedGameRequestStatus::Success || !mOnSaveLoaded) {
        return;
    }
    const std::optional<std::int32_t> level = Decode(data);
    if (!level) {
        Log::Info(std::string(PREFIX) + "Saved data is empty.");
        return;
    }
    Log::Info(std::string(PREFIX) + "Saved data retrived. LevelID: " + std::to_string(*level));
    mOnSaveLoaded(*level);
}

// Decodes both versions and answers the resolver with the metadata of the one to keep.
void AndroidCloudSaveAdapter::ConflictResolver(const SavedGameConflictResolver& resolver,
                                               const SavedGameMetadata& original,
                                               const SavedGameData& originalData,
                                               const SavedGameMetadata& unmerged,
                                               const SavedGameData& unmergedData) {
    const std::optional<std::int32_t> originalLevel = Decode(originalData);
    const std::optional<std::int32_t> unmergedLevel = Decode(unmergedData);
    // A version without a level loses to one with; with neither, this machine's (the
    // unmerged) stays, and the read that follows finds nothing to merge.
    bool keepOriginal = false;
    if (originalLevel && unmergedLevel) {
        // Original 12 against unmerged 9 keeps the original; 9 against 12, or a tie, keeps the
        // unmerged one.
        keepOriginal = *unmergedLevel < *originalLevel;
    } else {
        // At most one side has a level here, so the original is kept exactly when it is the one
        // that does.
        keepOriginal = originalLevel.has_value();
    }
    resolver.ChooseMetadata(keepOriginal ? original : unmerged);
}

// Commits the level without waiting for the result. The call does nothing beyond logging when no
// saved game has been opened, the player is not signed in or the platform has no game services.
void AndroidCloudSaveAdapter::SaveGame(std::int32_t levelID) {
    const bool signedIn = authenticated();
    Log::Info(std::string(PREFIX) + "SaveGame(), authenticated: " + Bool(signedIn));
    GameServices* platform = services();
    if (!mGameMetadata || !signedIn || platform == nullptr) {
        return;
    }
    // Decode would count such a level as empty, so writing it would replace a usable save with one
    // that reads as none.
    if (levelID < 1) {
        Log::Error(std::string(PREFIX) + "Level " + std::to_string(levelID) +
                   " is below the first; it is not saved.");
        return;
    }
    // A commit needs a handle that is still open. In this branch `levelID` itself is not written;
    // the new read reports the cloud's level through the callback instead.
    if (!platform->IsOpen(*mGameMetadata)) {
        // Another writer came first: read and merge instead, which writes again if ours is
        // higher.
        OpenSavedGame();
        return;
    }
    std::weak_ptr<AndroidCloudSaveAdapter> self = weak_from_this();
    platform->CommitUpdate(*mGameMetadata, SavedGameMetadataUpdate{}, Encode(levelID),
                           [self](SavedGameRequestStatus status, SavedGameMetadata game) {
                               if (auto adapter = self.lock()) {
                                   adapter->OnSavedGameWritten(status, game);
                               }
                           });
}

// Reports the outcome in the log only; a failed commit is not tried again from here.
void AndroidCloudSaveAdapter::OnSavedGameWritten(SavedGameRequestStatus status,
                                                 const SavedGameMetadata&) {
    Log::Info(std::string(PREFIX) + "OnSavedGameWritten(), status: " + Status(status));
}

}  // namespace vorlix
