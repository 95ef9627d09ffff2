/*
 * Sends level reads through ReadLevel, which answers the first level for a missing, non-integer or
 * too low value and leaves the store untouched. The report map is the only state kept here and
 * affects logging alone, not the values returned.
 */
#include "flow/PlayerPrefsService.h"

#include <algorithm>
#include <variant>

#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"
#include "platform/base/QuotedText.h"

namespace vorlix {

PrefsStore& PlayerPrefsService::store() const {
    return engine().prefs();
}

std::int32_t PlayerPrefsService::ReadLevel(const char* key) const {
    const PrefsStore::Entries& entries = store().entries();
    const auto entry = entries.find(std::string_view(key));
    if (entry == entries.end()) {
        // Forgetting the old problem lets the same bad value be logged again if it comes back
        // later.
        mReported.erase(key);
        return FIRST_LEVEL;
    }
    const auto* number = std::get_if<std::int32_t>(&entry->second);
    if (number == nullptr) {
        Report(key, "holds the text " + QuotedText(std::get<std::string>(entry->second)) +
                        ", not a level number");
        return FIRST_LEVEL;
    }
    if (*number < FIRST_LEVEL) {
        Report(key, "holds " + std::to_string(*number) + ", below the first level");
        return FIRST_LEVEL;
    }
    mReported.erase(key);
    return *number;
}

void PlayerPrefsService::Report(const char* key, const std::string& problem) const {
    auto [it, added] = mReported.try_emplace(key, problem);
    // The text carries the value, so a change from -3 to -4 logs again while repeated reads of -3
    // stay quiet.
    if (!added && it->second == problem) {
        return;
    }
    it->second = problem;
    Log::Warning(std::string("Preferences: \"") + key + "\" " + problem + "; reading level " +
                 std::to_string(FIRST_LEVEL));
}

std::int32_t PlayerPrefsService::currentLevel() const {
    return ReadLevel(CURRENT_LEVEL_KEY);
}

void PlayerPrefsService::setCurrentLevel(std::int32_t value) {
    // Zero or a negative level is stored as 1, which ReadLevel accepts without a report.
    value = std::max(value, FIRST_LEVEL);
    store().SetInt(CURRENT_LEVEL_KEY, value);
    // The highest level reached is never below the level in play, in the file too.
    if (ReadLevel(SAVED_LEVEL_KEY) < value) {
        store().SetInt(SAVED_LEVEL_KEY, value);
    }
}

std::int32_t PlayerPrefsService::savedLevel() const {
    // With 3 saved and 5 in play this answers 5, without writing it back.
    return std::max(ReadLevel(SAVED_LEVEL_KEY), ReadLevel(CURRENT_LEVEL_KEY));
}

void PlayerPrefsService::setSavedLevel(std::int32_t value) {
    // Stored as given; savedLevel still answers no less than the level in play.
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
    // A stored 2 reads as true and -1 as false.
    return store().GetInt(key, defaultValue ? 1 : 0) > 0;
}

void PlayerPrefsService::SetBool(std::string_view key, bool value) {
    store().SetInt(key, value ? 1 : 0);
}

}  // namespace vorlix
