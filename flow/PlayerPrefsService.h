#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/SingletonBehaviour.h"

namespace vorlix {

class PrefsStore;

// Typed access to the game's own preferences. Nothing is cached: every property reads or
// writes the store when used. Booleans are stored as 1 and 0 and read as "greater than 0".
//
// Levels are read as the game can have written them: below 1 reads as 1, the highest level
// reached is never below the level in play, and a value that is not an integer reads as the
// default; each such value is logged once by key and left in the store until the game writes
// that key. Writing the level in play raises the highest level reached with it when lower.
class PlayerPrefsService : public SingletonBehaviour<PlayerPrefsService> {
public:
    static constexpr const char* CURRENT_LEVEL_KEY = "currentLevel";
    static constexpr const char* SAVED_LEVEL_KEY = "savedLevel";
    static constexpr const char* SOUND_ENABLED_KEY = "soundEnabled";
    static constexpr const char* AUTO_AUTHENTICATE_KEY = "autoAuthenticate";
    static constexpr std::int32_t FIRST_LEVEL = 1;
    static constexpr std::int32_t LAST_LEVEL = std::numeric_limits<std::int32_t>::max();

    // The level after `levelID`; the last level is followed by itself.
    static std::int32_t NextLevel(std::int32_t levelID) {
        return levelID < LAST_LEVEL ? levelID + 1 : LAST_LEVEL;
    }

    // The level in play, or to be shown next.
    std::int32_t currentLevel() const;
    void setCurrentLevel(std::int32_t value);
    // The highest level reached.
    std::int32_t savedLevel() const;
    void setSavedLevel(std::int32_t value);
    bool soundEnabled() const;
    void setSoundEnabled(bool value);
    bool autoAuthenticate() const;
    void setAutoAuthenticate(bool value);

    bool GetBool(std::string_view key, bool defaultValue) const;
    void SetBool(std::string_view key, bool value);

private:
    PrefsStore& store() const;
    // The stored level under `key`, by the reading rules above (without the saved >= current one).
    std::int32_t ReadLevel(const char* key) const;
    void Report(const char* key, const std::string& problem) const;

    // The last problem logged per key, so that a value read every frame is reported once.
    mutable std::map<std::string, std::string, std::less<>> mReported;
};

}  // namespace vorlix
