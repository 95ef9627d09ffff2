#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consent/IdiomData.h"
#include "platform/engine/Component.h"

namespace vorlix {

// The consent screen's message tables, one per supported language that has a message file
// ("Localization/" + code), and the player's language: the stored "Language" preference
// when it has a table, else the device's language code, else its language-and-region code,
// else "en". The language is also the text's (TextLanguage), which picks the Han face. All
// state is static and lasts for the process; the component only keeps its object alive
// across scene changes.
class LocalizationManager final : public Component {
public:
    static constexpr const char* LANGUAGE_PREF_KEY = "Language";
    static constexpr const char* RESOURCE_FOLDER = "Localization/";

    static std::vector<std::string> validLanguages;
    static std::string defaultLanguage;
    static std::optional<std::string> userLanguage;
    static bool initialized;
    static std::map<std::string, IdiomData, std::less<>> idiomsData;

    // The message in the current language without line feeds or carriage returns; "-" when
    // there is no current language.
    static std::string GetMessage(std::string_view code);
    // Makes `languageCode` current when it has a table; otherwise logs and keeps the current
    // one. Nothing is stored.
    static void ForceLanguage(std::string_view languageCode);
    static std::string GetCurrentLanguage();

    // Forgets the tables and the language, so the next call initialises again (tests, a new
    // engine).
    static void Reset();

protected:
    void OnCreated() override;

private:
    static void Initialize();
    static void EnsureInitialized();
    static std::string GetMessage(std::string_view lang, std::string_view code);
};

}  // namespace vorlix
