#include "flow/PlayerPrefsService.h"

#include "platform/PrefsStore.h"

namespace vorlix {

PrefsStore& PlayerPrefsService::store() const {
    return engine().prefs();
}

std::int32_t PlayerPrefsService::currentLevel() const {
    return store().GetInt(CURRENT_LEVEL_KEY, 1);
}

void PlayerPrefsService::setCurrentLevel(std::int32_t value) {
    store().SetInt(CURRENT_LEVEL_KEY, value);
}

std::int32_t PlayerPrefsService::savedLevel() const {
    return store().GetInt(SAVED_LEVEL_KEY, 1);
}

void PlayerPrefsService::setSavedLevel(std::int32_t value) {
    store().SetInt(SAVED_LEVEL_KEY, value);
}

bool PlayerPrefsService::soundEnabled() const {
    return GetBool(SOUND_ENABLED_KEY, true);
}

void PlayerPrefsService::setSoundEnabled(bool value) {
    SetBool(SOUND_ENABLED_KEY, value);
}

bool PlayerPrefsService::autoAuthenticate() const {
    return GetBool(AUTO_AUTHENTICATE_KEY, true);
}

void PlayerPrefsService::setAutoAuthenticate(bool value) {
    SetBool(AUTO_AUTHENTICATE_KEY, value);
}

bool PlayerPrefsService::GetBool(std::string_view key, bool defaultValue) const {
    return store().GetInt(key, defaultValue ? 1 : 0) > 0;
}

void PlayerPrefsService::SetBool(std::string_view key, bool value) {
    store().SetInt(key, value ? 1 : 0);
}

}  // namespace vorlix
