#include "platform/backends/web/WebShareSheet.h"

#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/Log.h"

// 1: handed to the browser's share sheet, 2: offered as a download, 0: neither worked.
// clang-format off
EM_JS(int, VorlixSharePicture, (const char* bytes, int size, const char* name, const char* subject, const char* text), {
    const data = HEAPU8.slice(bytes, bytes + size);
    const fileName = UTF8ToString(name);
    const blob = new Blob([data], {type: "image/png"});
    try {
        const file = new File([blob], fileName, {type: "image/png"});
        if (navigator.canShare && navigator.canShare({files: [file]})) {
            navigator.share({files: [file], title: UTF8ToString(subject), text: UTF8ToString(text)})
                .catch(function () {});
            return 1;
        }
    } catch (e) {}
    try {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = fileName;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
        return 2;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace vorlix {

ShareResult WebShareSheet::Present(const ShareContent& content) {
    const ShareResult failed{ShareResult::FAILED, ""};
    if (content.files.empty()) {
        Log::Error("Share sheet: nothing to share");
        return failed;
    }
    const auto& file = content.files.front();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        Log::Error("Share sheet: cannot read " + file.string());
        return failed;
    }
    if (bytes.empty()) {
        Log::Error("Share sheet: " + file.string() + " is not there");
        return failed;
    }
    const int how = VorlixSharePicture(bytes.data(), static_cast<int>(bytes.size()),
                                       file.filename().string().c_str(), content.subject.c_str(),
                                       content.text.c_str());
    if (how == 0) {
        Log::Error("Share sheet: the browser took neither the share nor the download");
        return failed;
    }
    return ShareResult{ShareResult::COMPLETED, how == 1 ? SHARE_APP : DOWNLOAD_APP};
}

}  // namespace vorlix
