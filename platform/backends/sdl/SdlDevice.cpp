/*
 * Reads the display density and the user's language through SDL, holds a bounded target frame
 * rate, and hands web and mail addresses to the system. The constructor and Refresh take the same
 * path, so density and locale are read once at creation and again at each Refresh. Values SDL
 * can't supply fall back: density to a fixed number, locale to the environment and then to "en".
 */
#include "platform/backends/sdl/SdlDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
        // above 0x7F give where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

// A NaN, infinite, zero or negative fallback is replaced by FALLBACK_DPI. mDpi copies
// mFallbackDpi, so the class must declare mFallbackDpi first.
SdlDevice::SdlDevice(SDL_Window* window, float fallbackDpi)
    : mWindow(window),
      mFallbackDpi(std::isfinite(fallbackDpi) && fallbackDpi > 0.0f ? fallbackDpi : FALLBACK_DPI),
      mDpi(mFallbackDpi) {
    Refresh();
}

void SdlDevice::Refresh() {
    ReadDpi();
    ReadLocale();
}

void SdlDevice::ReadDpi() {
    // Without a window, display 0 is asked; a negative index from SDL means failure and skips the
    // density query.
    const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    float diagonal = 0.0f;
    const bool reported = display >= 0 &&
                          SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 &&
                          std::isfinite(diagonal) && diagonal > 0.0f;
    // Compares with the previous reading, so it must run before the members are updated; an
    // unchanged density logs nothing on a refresh.
    if (reported != mDpiReported || (reported && diagonal != mDpi)) {
        if (reported) {
            Log::Info("Display density: " + std::to_string(static_cast<int>(diagonal)) + " dpi");
        } else {
            Log::Info("Display density unknown; using " +
                      std::to_string(static_cast<int>(mFallbackDpi)) + " dpi");
        }
    }
    mDpiReported = reported;
    mDpi = reported ? diagonal : mFallbackDpi;
}

void SdlDevice::ReadLocale() { ReadSystemLocale(mLanguage, mLanguageAndRegion); }

void SdlDevice::ReadSystemLocale(std::string& language, std::string& languageAndRegion) {
    language = "en";
    languageAndRegion = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        bool found = false;
        // SDL ends the list with an entry whose language is null. Entries come in order of
        // preference, and the first that parses wins.
        for (const SDL_Locale* locale = locales; locale->language && !found; ++locale) {
            std::string text = locale->language;
            // The country may be null: "pt" with "BR" becomes "pt_BR", while "pt" alone stays as
            // it is.
            if (locale->country) {
                text += std::string("_") + locale->country;
            }
            found = ParseLocale(text, language, languageAndRegion);
        }
        SDL_free(locales);
        if (found) {
            return;
        }
    }
    // SDL reads LANG and LANGUAGE only; the C library's order is LC_ALL, LC_MESSAGES, LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            ParseLocale(value, language, languageAndRegion);
            return;  // the first one set decides, even "C"
        }
    }
}

void SdlDevice::setTargetFrameRate(int framesPerSecond) {
    const int clamped = std::clamp(framesPerSecond, 1, MAX_FRAME_RATE);
    if (clamped != framesPerSecond) {
        Log::Warning("Target frame rate " + std::to_string(framesPerSecond) +
                     " is out of range; using " + std::to_string(clamped));
    }
    mFrameRate = clamped;
}

bool SdlDevice::IsOpenableURL(const std::string& url) {
    if (!StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "http://") &&
        !StartsWithNoCase(url, "mailto:")) {
        return false;
    }
    // No spaces or control characters: the address is passed whole to another program.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as a control
        // character; unsigned it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

bool SdlDevice::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        Log::Error("Not opening \"" + url + "\": only http, https and mailto addresses are opened");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Error("Cannot open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace vorlix
