/*
 * Loads the message tables on first use, chooses the player's language and answers lookups in it.
 * GetMessage, ForceLanguage and GetCurrentLanguage start with EnsureInitialized, so callers need
 * no set-up call. Initialize and ForceLanguage set userLanguage and TextLanguage together, which
 * keeps the messages and the text's language in step. A failed lookup comes back as a short mark:
 * "-" without a language, "." without a table for it, "?" for an unknown code.
 */
#include "consent/LocalizationManager.h"

#include "consent/SupportedLanguages.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/text/TextLanguage.h"

namespace vorlix {

namespace {

std::vector<std::string> AllLanguages() {
    return {SUPPORTED_LANGUAGE_NAMES.begin(), SUPPORTED_LANGUAGE_NAMES.end()};
}

}  // namespace

// The names are constexpr and therefore ready before this initialiser runs, whatever the order of
// static initialisation between source files.
std::vector<std::string> LocalizationManager::validLanguages = AllLanguages();
std::string LocalizationManager::defaultLanguage = "en";
std::optional<std::string> LocalizationManager::userLanguage;
bool LocalizationManager::initialized = false;
std::map<std::string, IdiomData, std::less<>> LocalizationManager::idiomsData;

void LocalizationManager::OnCreated() {
    gameObject().setSurvivesSceneLoad(true);
}

void LocalizationManager::Reset() {
    validLanguages = AllLanguages();
    defaultLanguage = "en";
    userLanguage.reset();
    initialized = false;
    idiomsData.clear();
    // Clearing userLanguage does not reach the text's language, so it is cleared separately.
    TextLanguage::Set("");
}

void LocalizationManager::EnsureInitialized() {
    if (!initialized) {
        Initialize();
    }
}

void LocalizationManager::Initialize() {
    // emplace keeps an entry that is already there, so old tables must go before new ones can take
    // their codes.
    idiomsData.clear();
    for (const std::string& code : validLanguages) {
        // A language without a file gets no entry, so idiomsData.contains later tells which
        // languages can be chosen.
        if (std::optional<std::string> text = Resources::Load(RESOURCE_FOLDER + code)) {
            idiomsData.emplace(code, IdiomData(code, std::move(*text)));
        }
    }
    Engine* engine = Engine::Current();
    const Device* device = engine != nullptr ? engine->GetSystem<Device>() : nullptr;
    const std::string deviceLanguage = device != nullptr ? device->languageCode() : "en";
    const std::string deviceLanguageAndRegion =
        device != nullptr ? device->languageAndRegionCode() : "en";

    std::string candidate = deviceLanguage;
    if (engine != nullptr && engine->prefs().HasKey(LANGUAGE_PREF_KEY)) {
        candidate = engine->prefs().GetString(LANGUAGE_PREF_KEY);
    }
    // With no stored preference, a device reporting "pt" and "pt_BR" ends up here: there is no
    // plain "pt" among the supported names, so the regional code is tried.
    if (!idiomsData.contains(candidate)) {
        candidate = deviceLanguageAndRegion;
    }
    userLanguage = idiomsData.contains(candidate) ? candidate : defaultLanguage;
    // Han characters are drawn in the face of the language the game speaks, not the device's.
    TextLanguage::Set(*userLanguage);
    Log::Info("localization manager initialized: " + std::to_string(idiomsData.size()) +
              " languages detected; this device language is: " + *userLanguage);
    initialized = true;
}

std::string LocalizationManager::GetMessage(std::string_view code) {
    EnsureInitialized();
    // Initialize always sets a language, so this holds only if the public userLanguage was emptied
    // from outside while initialized stayed true.
    if (!userLanguage) {
        return "-";
    }
    std::string message = GetMessage(*userLanguage, code);
    // The tables are cut at line feeds, so a file with CR LF line ends leaves a carriage return at
    // the end of each message.
    std::erase_if(message, [](char c) { return c == '\n' || c == '\r'; });
    return message;
}

std::string LocalizationManager::GetMessage(std::string_view lang, std::string_view code) {
    const auto it = idiomsData.find(lang);
    return it == idiomsData.end() ? "." : it->second.GetMessage(code);
}

void LocalizationManager::ForceLanguage(std::string_view languageCode) {
    // Must come first: the check below needs the tables, and a later first initialisation would
    // overwrite the forced language.
    EnsureInitialized();
    if (!idiomsData.contains(languageCode)) {
        Log::Info("Could not force " + std::string(languageCode) + ", code is not present");
        return;
    }
    userLanguage = std::string(languageCode);
    TextLanguage::Set(*userLanguage);
}

std::string LocalizationManager::GetCurrentLanguage() {
    EnsureInitialized();
    return userLanguage.value_or("");
}

}  // namespace vorlix
