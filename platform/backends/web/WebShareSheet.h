#pragma once

#include <map>

#include "platform/services/share/ShareSheet.h"

namespace vorlix {

// The page's share sheet: the browser's own (navigator.share with the picture) where it has
// one that takes files, answered when the player has shared ("Completed") or closed it
// ("Cancelled"); otherwise the picture offered as a download ("Completed" once it is handed
// to the browser). "Failed" when there is no picture to give or the browser takes neither.
class WebShareSheet final : public ShareSheet {
public:
    static constexpr const char* SHARE_APP = "browser share";
    static constexpr const char* DOWNLOAD_APP = "download";

    // How the browser's share sheet ended (the page's numbers).
    enum class Outcome { Failed = 0, Shared = 1, Cancelled = 2 };

    WebShareSheet();
    ~WebShareSheet() override;
    WebShareSheet(const WebShareSheet&) = delete;
    WebShareSheet& operator=(const WebShareSheet&) = delete;

    // The browser's answer to share `id` (from the page's script).
    static void Settle(int id, Outcome outcome);

protected:
    void Present(const ShareContent& content, Completion done) override;

private:
    std::map<int, Completion> mWaiting;
    int mNextId = 1;
};

}  // namespace vorlix
