#pragma once

#include <filesystem>
#include <string>

#include "platform/services/share/ShareSheet.h"

namespace vorlix {

// The desktop's share sheet: the picture opens in the system's viewer (SDL_OpenURL of its
// file:// address, which on Linux runs xdg-open). "Completed" when the viewer could be
// started, "Failed" otherwise; the subject and text have nowhere to go on a desktop and are
// only logged.
class SdlShareSheet final : public ShareSheet {
public:
    static constexpr const char* APP = "xdg-open";

    // file:// and the absolute path, every byte outside the unreserved set and "/" escaped.
    static std::string FileAddress(const std::filesystem::path& file);

protected:
    void Present(const ShareContent& content, Completion done) override;

private:
    // The viewer has the picture once it could be started: the answer is known at once.
    static ShareResult Show(const ShareContent& content);
};

}  // namespace vorlix
