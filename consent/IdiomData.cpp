/*
 * Parses one language's text into a hash table once, in the constructor, and answers lookups from
 * that table afterwards. Keys pass through StandarizeString both when stored and when asked for,
 * so the two sides match whatever their case or spacing.
 */
#include "consent/IdiomData.h"

#include "consent/TextLines.h"
#include "platform/base/Log.h"

namespace vorlix {

IdiomData::IdiomData(std::string language, std::string textfile)
    : mLanguage(std::move(language)), mTextfile(std::move(textfile)) {
    ParseFile();
}

std::string IdiomData::StandarizeString(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == ' ') {
            continue;
        }
        // Only the letters A to Z are folded, without any locale; bytes of UTF-8 sequences pass
        // through unchanged.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

void IdiomData::ParseFile() {
    ForEachLine(mTextfile, [this](std::string_view line, int) {
        const std::size_t keyStart = line.find_first_not_of('~');
        if (keyStart == std::string_view::npos) {
            return;  // empty, or tildes only
        }
        const std::size_t keyEnd = line.find('~', keyStart);
        if (keyEnd == std::string_view::npos) {
            return;  // no message
        }
        // The whole run of tildes after the key is skipped, but later ones belong to the message:
        // "~GDPR ACCEPT~~Yes~No" gives the key "gdpraccept" and the message "Yes~No".
        const std::size_t messageStart = line.find_first_not_of('~', keyEnd);
        if (messageStart == std::string_view::npos) {
            return;
        }
        std::string key = StandarizeString(line.substr(keyStart, keyEnd - keyStart));
        if (key.empty()) {
            return;  // spaces only: no key, and no code could ask for it
        }
        mMessageCodesToMessages.emplace(std::move(key), std::string(line.substr(messageStart)));
    });
}

std::string IdiomData::GetMessage(std::string_view code) const {
    const auto it = mMessageCodesToMessages.find(StandarizeString(code));
    if (it == mMessageCodesToMessages.end()) {
        Log::Warning("Missing: " + std::string(code));
        return "?";
    }
    return it->second;
}

}  // namespace vorlix
