#pragma once

#include <string_view>

namespace vorlix::server {

// Checks on names that come from clients.
class Text {
public:
    Text() = delete;

    // 1–24 characters of valid UTF-8, in NFC, without control characters.
    static bool IsDisplayName(std::string_view name);
    // The saved-game names the game uses: [A-Za-z0-9_-], 1–64 characters.
    static bool IsSaveName(std::string_view name);
    // Device ids of analytics events and analytics stream names: the same alphabet.
    static bool IsToken(std::string_view text, std::size_t maxLength);
};

}  // namespace vorlix::server
