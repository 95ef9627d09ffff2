#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Event.h"
#include "platform/engine/Ref.h"
#include "platform/services/games/SavedGameTypes.h"
#include "services/ICloudSaveAdapter.h"

namespace vorlix {

class Engine;
class GameServices;
class SocialService;

// The cloud save through the platform's game services: after every sign-in it opens the
// saved game (conflicts resolved here: the higher level wins), reads it and hands a level it
// found to OnSaveLoaded; a save commits the 4-byte level to the open saved game, or opens it
// again when another writer has committed since.
class AndroidCloudSaveAdapter : public ICloudSaveAdapter,
                                public std::enable_shared_from_this<AndroidCloudSaveAdapter> {
public:
    static constexpr std::size_t PAYLOAD_BYTES = 4;

    // Its saved games are those of `engine`'s game services.
    explicit AndroidCloudSaveAdapter(Engine& engine) : mEngine(engine) {}
    ~AndroidCloudSaveAdapter() override;

    // The payload of a level: a signed 32-bit integer, least significant byte first.
    static SavedGameData Encode(std::int32_t levelID);
    // The level of a payload; none for an empty one. A payload of any size but four bytes
    // is not a level, nor is a number below the first level or beyond the last the game
    // delivers: each counts as empty and is logged.
    static std::optional<std::int32_t> Decode(const SavedGameData& data);
    // The same without a word in the log (the headless state line).
    static std::optional<std::int32_t> LevelOf(const SavedGameData& data);

    void Initialize(const std::string& saveName) override;
    void SaveGame(std::int32_t levelID) override;
    const SaveLoaded& OnSaveLoaded() const override { return mOnSaveLoaded; }
    void setOnSaveLoaded(SaveLoaded onSaveLoaded) override;

    void OnAuthenticated();
    void OpenSavedGame();
    void OnSavedGameOpened(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void OnSavedGameDataRead(SavedGameRequestStatus status, const SavedGameData& data);
    void ConflictResolver(const SavedGameConflictResolver& resolver,
                          const SavedGameMetadata& original, const SavedGameData& originalData,
                          const SavedGameMetadata& unmerged, const SavedGameData& unmergedData);
    void OnSavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata& game);

    // The handle of the last successful open; none before the first.
    const std::optional<SavedGameMetadata>& gameMetadata() const { return mGameMetadata; }

private:
    bool authenticated() const;
    GameServices* services() const;

    Engine& mEngine;
    SaveLoaded mOnSaveLoaded;
    std::optional<SavedGameMetadata> mGameMetadata;
    std::string mSaveName;
    Ref<SocialService> mSocialService;
};

}  // namespace vorlix
