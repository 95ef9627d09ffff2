/*
 * Keeps the display density and the user's language as SDL reports them, holds a target frame
 * rate, and hands web and mail addresses to the system. Refresh rereads density and locale
 * together and replaces the stored values; the constructor calls it, so both are set from the
 * start. Density and language have fallbacks for when SDL reports nothing usable. OpenURL puts an
 * address through IsOpenableURL before it reaches SDL.
 */
#include "platform/sdl/SdlDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/Log.h"

namespace vorlix {
namespace {

// True for empty text, so callers check the length themselves. The cast matters because the
// <cctype> tests are undefined for negative values, which a plain char can hold.
bool AllOf(std::string_view text, int (*test)(int)) {
    return std::all_of(text.begin(), text.end(),
                       [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Only `text` is lowered, so `prefix` must already be in lower case to match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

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
    const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    float diagonal = 0.0f;
    const bool reported = display >= 0 &&
                          SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 &&
                          std::isfinite(diagonal) && diagonal > 0.0f;
    // Compares with the values of the previous read, so it must run before they are overwritten
    // below. A refresh that finds the same density logs nothing.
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

void SdlDevice::ReadLocale() {
    mLanguage = "en";
    mLanguageAndRegion = "en";
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) {
        return;
    }
    // SDL ends the list with an entry whose language is null. The first language of two or three
    // letters wins: "C" is passed over, "pt" with "BR" gives "pt-BR", and "es" with "419" gives
    // "es-419". A country of another shape is dropped and the language kept.
    for (const SDL_Locale* locale = locales; locale->language; ++locale) {
        const std::string_view language = locale->language;
        if (language.size() < 2 || language.size() > 3 || !AllOf(language, std::isalpha)) {
            continue;
        }
        mLanguage = Lower(language);
        mLanguageAndRegion = mLanguage;
        if (locale->country) {
            const std::string_view country = locale->country;
            if ((country.size() == 2 && AllOf(country, std::isalpha)) ||
                (country.size() == 3 && AllOf(country, std::isdigit))) {
                mLanguageAndRegion += "-" + Upper(country);
            }
        }
        break;
    }
    SDL_free(locales);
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
        const auto byte = static_cast<unsigned char>(c);
        // 0x20 is the space, so one comparison covers it and the control characters below it.
        // Bytes of 0x80 and up pass.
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
