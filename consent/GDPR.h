#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace vorlix {

// The simple consent panel (yes, no, the two links, close) and the label translation tables
// it loads: comma-separated "id,text" files whose names are the table names (language codes). Its start-up
// check goes to the gameplay scene when the panel was answered before, so where it sits in
// the gameplay scene itself its panel is never shown (and the check is not run there).
class GDPR final : public Component {
public:
    static constexpr const char* RESULT_PREF_KEY = "result_gdpr";
    static constexpr const char* GAMEPLAY_SCENE = "Gameplay";
    static constexpr const char* ENGLISH_TABLE = "en";

    using Table = std::map<std::string, std::string, std::less<>>;
    static std::map<std::string, Table, std::less<>> translations;

    // A table asset: its table name and its resource path.
    struct Language {
        std::string name;
        std::string resourcePath;
    };

    GDPR() = default;
    GDPR(std::string ppURL, std::string tosURL) : mPpURL(std::move(ppURL)), mTosURL(std::move(tosURL)) {}

    void setLanguages(std::vector<Language> languages) { mLanguages = std::move(languages); }
    void setPanels(GameObject* mainPanel, GameObject* yesPanel, GameObject* noPanel);

    // The text of `id` in the table of the player's language (the consent screen's choice),
    // else in the English table; `originalText` (what the label shows now) when neither has
    // it, with a warning.
    static std::string Localize(std::string_view originalText, std::string_view id);
    // Replaces `translations` with the tables of `languages`. A session speaks one language
    // (and English for what it lacks), so a table is read when it is first asked for, not
    // all of them here.
    static void Load(const std::vector<Language>& languages);
    // Reads an "id,text" file into `table`: lines at line feeds, cut at the first comma,
    // double quotes removed from both sides, the first of two equal ids kept. A line without
    // a comma is skipped (with a warning unless it is empty); `name` names the file in it.
    static void ParseFile(std::string_view text, Table& table, std::string_view name = {});

    void onYesClick();
    void onNoClick();
    void OnPPClick();
    void OnTOSClick();
    void onCloseClick();

protected:
    void OnCreated() override;

private:
    void OpenURL(const std::string& url);
    // The table named `name`, read now if Load listed it and it has not been read yet; null
    // for a table that is neither read nor listed.
    static const Table* Find(std::string_view name);

    // What the last Load listed and has not read yet.
    static std::vector<Language> sUnread;

    std::string mPpURL;
    std::string mTosURL;
    std::vector<Language> mLanguages;
    Ref<GameObject> mMainPanel;
    Ref<GameObject> mYesPanel;
    Ref<GameObject> mNoPanel;
};

}  // namespace vorlix
