#pragma once

#include "platform/services/share/ShareSheet.h"

namespace vorlix {

// The page's share sheet: the browser's own (navigator.share with the picture) where it has
// one that takes files, otherwise the picture offered as a download. "Completed" once it is
// handed to the browser; "Failed" when there is no picture to give.
class WebShareSheet final : public ShareSheet {
public:
    static constexpr const char* SHARE_APP = "browser share";
    static constexpr const char* DOWNLOAD_APP = "download";

protected:
    ShareResult Present(const ShareContent& content) override;
};

}  // namespace vorlix
