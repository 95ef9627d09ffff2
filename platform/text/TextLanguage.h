#pragma once

#include <string>
#include <string_view>

namespace vorlix {

// The language the game's texts are drawn in ("ja", "zh_TW"), where the characters alone do
// not say how to draw them: a run of Han characters takes the Japanese, Korean or Chinese
// face by it. Empty: the device's language.
class TextLanguage {
public:
    TextLanguage() = delete;

    static void Set(std::string_view language) { Storage() = std::string(language); }
    static const std::string& Get() { return Storage(); }

private:
    static std::string& Storage() {
        static std::string language;
        return language;
    }
};

}  // namespace vorlix
