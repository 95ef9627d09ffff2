#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace vorlix {

// One language's message table, read from its message file: one "KEY~message" per line.
class IdiomData {
public:
    IdiomData(std::string language, std::string textfile);

    const std::string& language() const { return mLanguage; }
    const std::string& textfile() const { return mTextfile; }
    const std::unordered_map<std::string, std::string>& messageCodesToMessages() const {
        return mMessageCodesToMessages;
    }

    // The message for `code` (normalised); "?" and the warning "Missing: " + code when absent.
    std::string GetMessage(std::string_view code) const;

    // Lower case, spaces removed: "GDPR ACCEPT" is "gdpraccept".
    static std::string StandarizeString(std::string_view key);

private:
    // Lines at line feeds, empty ones dropped; each line's key runs from its first non-tilde
    // to the next tilde, the message is everything after the tildes that follow the key.
    // Lines without a key (or one of spaces only) or a message are ignored; the first of two equal keys counts.
    void ParseFile();

    std::string mLanguage;
    std::string mTextfile;
    std::unordered_map<std::string, std::string> mMessageCodesToMessages;
};

}  // namespace vorlix
