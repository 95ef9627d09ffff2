#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/EngineSystem.h"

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
    // "en"; and "en-GB" (or the language alone when the region is unknown).
    virtual std::string languageCode() const = 0;
    virtual std::string languageAndRegionCode() const = 0;
    // Opens `url` in the system's browser; false when it could not.
    virtual bool OpenURL(const std::string& url) = 0;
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
    std::string mLanguageAndRegion = "en-US";
    std::vector<std::string> mOpened;
};

}  // namespace vorlix
