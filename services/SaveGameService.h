/*
 * Keeps one cloud save adapter behind its interface: levels to write go in through SaveGame, and
 * levels that were read come out through the OnSaveLoaded event.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Event.h"
#include "platform/engine/SingletonBehaviour.h"
#include "platform/engine/Transient.h"
#include "services/ICloudSaveAdapter.h"

namespace vorlix {

// Owns the platform's cloud save adapter and passes on the levels it reads.
class SaveGameService : public SingletonBehaviour<SaveGameService> {
public:
    static constexpr const char* SAVED_GAME_NAME = "Vorlix_SavedGame";

    const std::string& savedGameName() const { return mSavedGameName; }
    ICloudSaveAdapter* adapter() const { return mAdapter.get(); }

    void SaveGame(std::int32_t levelID);
    // Called from the adapter's callback; raises OnSaveLoaded if somebody listens.
    void OnSave(std::int32_t levelID);

    Transient<Event<std::int32_t>> OnSaveLoaded;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    std::string mSavedGameName = SAVED_GAME_NAME;
    // Filled in OnCreated and emptied in OnDestroyed, so SaveGame tests it before use.
    Transient<std::shared_ptr<ICloudSaveAdapter>> mAdapter;
};

}  // namespace vorlix
