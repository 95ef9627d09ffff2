/*
 * Opens the first file of a share in the desktop's viewer and reports the outcome. Present runs
 * Show to its end and hands the result to the completion before returning. Show checks the
 * content, the file and the viewer in turn, then builds the escaped address that SDL opens; a step
 * that fails is logged and ends in FAILED. No state is kept between calls.
 */
#include "platform/backends/sdl/SdlShareSheet.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// SDL_OpenURL reports success on Linux even when xdg-open is missing (it only starts a
// process): look for the program first, so that a missing viewer reads as a failure.
bool ViewerAvailable() {
#if defined(__linux__)
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Empty entries are skipped: "/bin::/opt" tries /bin and /opt only.
        if (!folder.empty()) {
            const fs::path program = fs::path(std::string(folder)) / SdlShareSheet::APP;
            if (::access(program.c_str(), X_OK) == 0) {
                return true;
            }
        }
        // The last entry has no colon, so npos empties the view and ends the loop.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    }
    return false;
#else
    return true;
#endif
}

}  // namespace

std::string SdlShareSheet::FileAddress(const fs::path& file) {
    std::error_code error;
    fs::path absolute = fs::absolute(file, error);
    // Without an absolute form, the path is escaped as it was given.
    if (error) {
        absolute = file;
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : absolute.string()) {
        // Plain char may be signed: a UTF-8 byte such as 0xC3 would turn negative, and its shift
        // would index outside HEX. Unsigned, it gives "%C3", and a space gives "%20".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            address += c;
        } else {
            address += '%';
            address += HEX[byte >> 4];
            address += HEX[byte & 0x0F];
        }
    }
    return address;
}

void SdlShareSheet::Present(const ShareContent& content, Completion done) {
    done(Show(content));
}

ShareResult SdlShareSheet::Show(const ShareContent& content) {
    const ShareResult failed{ShareResult::FAILED, ""};
    if (content.files.empty()) {
        Log::Error("Share sheet: nothing to share");
        return failed;
    }
    const fs::path& file = content.files.front();
    std::error_code error;
    // With the error code passed, a failed lookup yields false instead of throwing.
    if (!fs::is_regular_file(file, error)) {
        Log::Error("Share sheet: " + file.string() + " is not there");
        return failed;
    }
    if (!ViewerAvailable()) {
        Log::Error(std::string("Share sheet: no ") + APP + " on PATH to open " + file.string());
        return failed;
    }
    const std::string address = FileAddress(file);
    Log::Info("Share sheet: opening " + address + " (subject \"" + content.subject + "\", text \"" +
              content.text + "\")");
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::Error("Share sheet: cannot open " + address + ": " + SDL_GetError());
        return failed;
    }
    return ShareResult{ShareResult::COMPLETED, APP};
}

}  // namespace vorlix
