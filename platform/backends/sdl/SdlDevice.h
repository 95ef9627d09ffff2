#pragma once

#include <SDL.h>

#include <string>

#include "platform/device/Device.h"

namespace vorlix {

// The device under an SDL window: the density of the display the window is on, the
// preferred locale, the system browser.
//
// SDL_GetDisplayDPI fails under some drivers (the dummy driver, a virtual X server); a
// failure or a zero counts as unknown, and the fallback density is used (Device::FALLBACK_DPI
// unless told otherwise). The locale is the first usable one of SDL_GetPreferredLocales
// ("en" when there is none). Both are read at creation and again on Refresh (the window moved
// to another display, the system's locale changed).
class SdlDevice : public Device {
public:
    static constexpr int DEFAULT_FRAME_RATE = 60;
    static constexpr int MAX_FRAME_RATE = 1000;

    explicit SdlDevice(SDL_Window* window = nullptr, float fallbackDpi = FALLBACK_DPI);

    float dpi() const override { return mDpi; }
    // Whether the platform reported the density (false: dpi() is the fallback).
    bool dpiReported() const { return mDpiReported; }
    float fallbackDpi() const { return mFallbackDpi; }

    int targetFrameRate() const override { return mFrameRate; }
    // Out-of-range rates are logged and clamped to 1..MAX_FRAME_RATE.
    void setTargetFrameRate(int framesPerSecond) override;

    std::string languageCode() const override { return mLanguage; }
    std::string languageAndRegionCode() const override { return mLanguageAndRegion; }

    // Only web and mail addresses are handed to the system (the address becomes an argument
    // of an external program): false, with a log line, for anything else.
    bool OpenURL(const std::string& url) override;
    static bool IsOpenableURL(const std::string& url);

    void Refresh();

    // The system's locale as the window reads it (SDL's preferred locales, else the C
    // library's variables), "en" when none names a language. Needs no window: the headless
    // game reads it too.
    static void ReadSystemLocale(std::string& language, std::string& languageAndRegion);

private:
    void ReadDpi();
    void ReadLocale();

    SDL_Window* mWindow;
    float mFallbackDpi;
    float mDpi;
    bool mDpiReported = false;
    int mFrameRate = DEFAULT_FRAME_RATE;
    std::string mLanguage = "en";
    std::string mLanguageAndRegion = "en";
};

}  // namespace vorlix
