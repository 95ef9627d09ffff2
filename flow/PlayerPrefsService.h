#pragma once

#include <cstdint>
#include <string_view>

#include "platform/SingletonBehaviour.h"

namespace vorlix {

class PrefsStore;

// Typed access to the game's own preferences. Nothing is cached: every property reads or
// writes the store when used. Booleans are stored as 1 and 0 and read as "greater than 0".
class PlayerPrefsService : public SingletonBehaviour<PlayerPrefsService> {
public:
    static constexpr const char* CURRENT_LEVEL_KEY = "currentLevel";
    static constexpr const char* SAVED_LEVEL_KEY = "savedLevel";
    static constexpr const char* SOUND_ENABLED_KEY = "soundEnabled";
    static constexpr const char* AUTO_AUTHENTICATE_KEY = "autoAuthenticate";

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
};

}  // namespace vorlix
