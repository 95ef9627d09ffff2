/*
 * Serves label texts from tables read on demand, and runs a yes/no panel that stores its answer in
 * the preferences. Load only notes which tables exist; Localize asks Find for one, and Find has
 * ParseFile fill it at its first use. The tables are static, so they outlast the component that
 * loaded them, until the next Load. Load must come before the first Localize, which otherwise
 * finds no table and returns the label's own text.
 */
#include "consent/GDPR.h"

#include <algorithm>

#include "consent/LocalizationManager.h"
#include "consent/TextLines.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"

namespace vorlix {

std::map<std::string, GDPR::Table, std::less<>> GDPR::translations;
std::vector<GDPR::Language> GDPR::sUnread;

void GDPR::setPanels(GameObject* mainPanel, GameObject* yesPanel, GameObject* noPanel) {
    mMainPanel = mainPanel;
    mYesPanel = yesPanel;
    mNoPanel = noPanel;
}

// The line "title","Hi, you" becomes the id title with the text Hi, you; spaces next to the comma
// are kept. An id with nothing after its comma is stored with an empty text, which Localize then
// returns instead of the English one.
void GDPR::ParseFile(std::string_view text, Table& table, std::string_view name) {
    ForEachLine(text, [&](std::string_view line, int number) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            // A lone carriage return is a blank line in a file with such line ends, so it gives no
            // warning.
            if (!line.empty() && line != "\r") {
                Log::Warning("Labels " + std::string(name) + ": line " + std::to_string(number) +
                             " has no comma; skipped");
            }
            return;
        }
        std::string id(line.substr(0, comma));
        std::string value(line.substr(comma + 1));
        std::erase(id, '"');
        std::erase(value, '"');
        if (!value.empty() && value.back() == '\r') {
            value.pop_back();  // a file saved with carriage-return line ends
        }
        table.emplace(std::move(id), std::move(value));
    });
}

const GDPR::Table* GDPR::Find(std::string_view name) {
    if (const auto table = translations.find(name); table != translations.end()) {
        return &table->second;
    }
    const auto unread = std::find_if(sUnread.begin(), sUnread.end(),
                                     [name](const Language& language) { return language.name == name; });
    if (unread == sUnread.end()) {
        return nullptr;
    }
    // The entry leaves the list before the read, so a file that cannot be read leaves an empty
    // table and is not tried again for each label.
    const Language language = std::move(*unread);
    sUnread.erase(unread);
    Table& table = translations[language.name];
    if (std::optional<std::string> text = Resources::Load(language.resourcePath)) {
        ParseFile(*text, table, language.name);
    } else {
        Log::Warning("Labels: cannot read " + language.resourcePath);
    }
    return &table;
}

std::string GDPR::Localize(std::string_view originalText, std::string_view id) {
    const auto find = [id](const Table* table) -> const std::string* {
        if (table == nullptr) {
            return nullptr;
        }
        const auto it = table->find(id);
        return it != table->end() ? &it->second : nullptr;
    };
    const std::string language = LocalizationManager::GetCurrentLanguage();
    const Table* own = Find(language);
    if (const std::string* text = find(own)) {
        return *text;
    }
    if (const std::string* text = find(Find(ENGLISH_TABLE))) {
        // The warning needs a table for the language; when none was listed, English is used
        // silently.
        if (language != ENGLISH_TABLE && own != nullptr) {
            Log::Warning("Labels: no " + language + " text for " + std::string(id) +
                         "; the English one is shown");
        }
        return *text;
    }
    Log::Warning("Labels: no English text for " + std::string(id) + "; the label keeps its own");
    return std::string(originalText);
}

void GDPR::Load(const std::vector<Language>& languages) {
    translations = {};
    sUnread = languages;
}

void GDPR::OnCreated() {
    Load(mLanguages);
    // In the gameplay scene itself the check would load that scene again and again.
    if (engine().prefs().HasKey(RESULT_PREF_KEY) &&
        gameObject().scene().name() != GAMEPLAY_SCENE) {
        engine().LoadScene(GAMEPLAY_SCENE);
    }
}

void GDPR::onYesClick() {
    // OnCreated tests only that the key exists, so the 0 stored for a no counts as answered just
    // like this 1.
    engine().prefs().SetInt(RESULT_PREF_KEY, 1);
    if (mMainPanel) mMainPanel->SetActive(false);
    if (mYesPanel) mYesPanel->SetActive(true);
}

void GDPR::onNoClick() {
    engine().prefs().SetInt(RESULT_PREF_KEY, 0);
    if (mMainPanel) mMainPanel->SetActive(false);
    if (mNoPanel) mNoPanel->SetActive(true);
}

void GDPR::OpenURL(const std::string& url) {
    // Without a Device system the press does nothing.
    if (Device* device = engine().GetSystem<Device>()) {
        device->OpenURL(url);
    }
}

void GDPR::OnPPClick() {
    OpenURL(mPpURL);
}

void GDPR::OnTOSClick() {
    OpenURL(mTosURL);
}

void GDPR::onCloseClick() {
    // Closing stores no answer: unless yes or no was pressed before, the next start-up check finds
    // no key and stays in the panel's scene.
    engine().LoadScene(GAMEPLAY_SCENE);
}

}  // namespace vorlix
