#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/EngineSystem.h"

namespace vorlix {

// What the game asks of the device it runs on: the display's density, the frame rate to aim
// for, the locale, a browser.
class Device : public EngineSystem {
public:
    // Used where the platform reports no density (a virtual X server, some drivers).
    static constexpr float FALLBACK_DPI = 160.0f;

    // Dots per inch of the display.
    virtual float dpi() const = 0;
    virtual int targetFrameRate() const = 0;
    virtual void setTargetFrameRate(int framesPerSecond) = 0;
    // "en"; and "en_GB" (or the language alone when the region is unknown).
    virtual std::string languageCode() const = 0;
    virtual std::string languageAndRegionCode() const = 0;
    // Opens `url` in the system's browser; false when it could not.
    virtual bool OpenURL(const std::string& url) = 0;

    // A locale as systems write it ("pt_BR.UTF-8", "pt-br", "de_DE@euro", "es_419") read into
    // a language code ("pt") and a language-and-region code ("pt_BR"). False, and nothing
    // changed, when it names no language ("C", "POSIX", "", digits).
    static bool ParseLocale(std::string_view text, std::string& language,
                            std::string& languageAndRegion) {
        text = text.substr(0, text.find_first_of(".@"));
        const std::size_t cut = text.find_first_of("_-");
        const std::string_view lang = text.substr(0, cut);
        const std::string_view region =
            cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        const auto all = [](std::string_view s, int (*test)(int)) {
            for (char c : s) {
                if (test(static_cast<unsigned char>(c)) == 0) {
                    return false;
                }
            }
            return true;
        };
        if (lang.size() < 2 || lang.size() > 3 || !all(lang, std::isalpha)) {
            return false;
        }
        language.clear();
        for (char c : lang) {
            language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        languageAndRegion = language;
        if ((region.size() == 2 && all(region, std::isalpha)) ||
            (region.size() == 3 && all(region, std::isdigit))) {
            languageAndRegion += '_';
            for (char c : region) {
                languageAndRegion += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        return true;
    }
};

// A device without hardware: the fallback density, a set locale, links logged and not opened.
class HeadlessDevice : public Device {
public:
    float dpi() const override { return mDpi; }
    void setDpi(float dpi) { mDpi = dpi; }
    int targetFrameRate() const override { return mFrameRate; }
    void setTargetFrameRate(int framesPerSecond) override { mFrameRate = framesPerSecond; }
    std::string languageCode() const override { return mLanguage; }
    std::string languageAndRegionCode() const override { return mLanguageAndRegion; }
    void setLocale(std::string language, std::string languageAndRegion) {
        mLanguage = std::move(language);
        mLanguageAndRegion = std::move(languageAndRegion);
    }
    bool OpenURL(const std::string& url) override {
        mOpened.push_back(url);
        return true;
    }
    const std::vector<std::string>& openedURLs() const { return mOpened; }

private:
    float mDpi = FALLBACK_DPI;
    int mFrameRate = 60;
    std::string mLanguage = "en";
    std::string mLanguageAndRegion = "en_US";
    std::vector<std::string> mOpened;
};

}  // namespace vorlix
