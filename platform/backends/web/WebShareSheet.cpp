/*
 * Gives a picture to the browser's share sheet, or offers it as a download when that is not
 * possible. Present reads the file and calls the script, whose return value tells whether the
 * result is already known or comes later. For a share still open, the completion waits in mWaiting
 * under its id until the script calls vorlix_web_share_settled, and Settle finds it through the
 * one static sheet pointer.
 */
#include "platform/backends/web/WebShareSheet.h"

#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/base/Log.h"

// 1: handed to the browser's share sheet, which answers share `id` when it closes; 2: offered
// as a download; 0: neither worked. The share's promise settles only when the player is done:
// rejected with AbortError when they closed the sheet.
// clang-format off
EM_JS(int, VorlixSharePicture, (int id, const char* bytes, int size, const char* name, const char* subject, const char* text), {
    const data = HEAPU8.slice(bytes, bytes + size);
    const fileName = UTF8ToString(name);
    const blob = new Blob([data], {type: "image/png"});
    const settle = function (outcome) {
        if (Module._vorlix_web_share_settled) Module._vorlix_web_share_settled(id, outcome);
    };
    try {
        // An exception here, from the File constructor or from share itself, lands in the empty
        // catch, and the download below is tried instead.
        const file = new File([blob], fileName, {type: "image/png"});
        if (navigator.canShare && navigator.canShare({files: [file]})) {
            navigator.share({files: [file], title: UTF8ToString(subject), text: UTF8ToString(text)})
                .then(function () { settle(1); },
                      function (error) { settle(error && error.name === "AbortError" ? 2 : 0); });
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
        // The browser may still be reading the blob after click() returns, so its address is
        // released only after a minute.
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
        return 2;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace vorlix {
namespace {

// The page has one sheet; the browser's answers find it here.
WebShareSheet* gSheet = nullptr;

}  // namespace

WebShareSheet::WebShareSheet() {
    gSheet = this;
}

WebShareSheet::~WebShareSheet() {
    // A newer sheet may have registered itself already; its pointer must survive the end of the
    // older one.
    if (gSheet == this) {
        gSheet = nullptr;
    }
}

void WebShareSheet::Settle(int id, Outcome outcome) {
    if (gSheet == nullptr) {
        return;
    }
    const auto it = gSheet->mWaiting.find(id);
    if (it == gSheet->mWaiting.end()) {
        return;
    }
    // The completion leaves the map before it runs, so a second answer for the same id finds
    // nothing, and the completion may itself start another share without disturbing this entry.
    Completion done = std::move(it->second);
    gSheet->mWaiting.erase(it);
    switch (outcome) {
        case Outcome::Shared:
            done(ShareResult{ShareResult::COMPLETED, SHARE_APP});
            break;
        case Outcome::Cancelled:
            done(ShareResult{ShareResult::CANCELLED, ""});
            break;
        case Outcome::Failed:
            Log::Error("Share sheet: the browser's share failed");
            done(ShareResult{ShareResult::FAILED, ""});
            break;
    }
}

void WebShareSheet::Present(const ShareContent& content, Completion done) {
    const ShareResult failed{ShareResult::FAILED, ""};
    if (content.files.empty()) {
        Log::Error("Share sheet: nothing to share");
        done(failed);
        return;
    }
    // Just the first file is shared; further ones are ignored.
    const auto& file = content.files.front();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        Log::Error("Share sheet: cannot read " + file.string());
        done(failed);
        return;
    }
    if (bytes.empty()) {
        Log::Error("Share sheet: " + file.string() + " is not there");
        done(failed);
        return;
    }
    const int id = mNextId++;
    const int how = VorlixSharePicture(id, bytes.data(), static_cast<int>(bytes.size()),
                                       file.filename().string().c_str(), content.subject.c_str(),
                                       content.text.c_str());
    if (how == 1) {
        // Storing it after the call is early enough: promise callbacks run only once the current
        // script and C++ have returned, so Settle cannot come before this line.
        mWaiting.emplace(id, std::move(done));
    } else if (how == 2) {
        done(ShareResult{ShareResult::COMPLETED, DOWNLOAD_APP});
    } else {
        Log::Error("Share sheet: the browser took neither the share nor the download");
        done(failed);
    }
}

}  // namespace vorlix

// What the page's script calls when the browser's share sheet has closed.
extern "C" {

EMSCRIPTEN_KEEPALIVE void vorlix_web_share_settled(int id, int outcome) {
    using Outcome = vorlix::WebShareSheet::Outcome;
    // Numbers other than 1 and 2 count as a failure.
    vorlix::WebShareSheet::Settle(id, outcome == 1   ? Outcome::Shared
                                      : outcome == 2 ? Outcome::Cancelled
                                                     : Outcome::Failed);
}

}
