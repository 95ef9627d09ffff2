#include "platform/backends/web/WebDocumentSource.h"

#include <emscripten.h>

#include <utility>

#include "platform/base/QuotedText.h"
#include "platform/backends/web/TakenText.h"

// The response text (malloc'ed) and its HTTP status in `status` (0: no answer at all).
// clang-format off
EM_JS(char*, VorlixFetchText, (const char* address, int* status, int limit), {
    let text = "";
    let code = 0;
    try {
        const request = new XMLHttpRequest();
        request.open("GET", UTF8ToString(address), false);
        request.send(null);
        code = request.status;
        text = request.responseText || "";
        if (lengthBytesUTF8(text) > limit) { text = ""; code = -1; }
    } catch (e) {
        code = 0;
    }
    HEAP32[status >> 2] = code;
    return Module.vorlixText(text);
});
// clang-format on

namespace vorlix {
namespace {


bool IsWebAddress(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

}  // namespace

WebDocumentSource::WebDocumentSource(std::string source) : mSource(std::move(source)) {}

bool WebDocumentSource::Fetch(const std::atomic<bool>& cancel, std::string& body,
                              std::string& error) {
    if (mSource.empty()) {
        error = "no remote configuration source is set";
        return false;
    }
    if (mSource.find("://") != std::string::npos && !IsWebAddress(mSource)) {
        error = "the page fetches only http:// and https:// addresses, not " + QuotedText(mSource);
        return false;
    }
    if (cancel) {
        error = "cancelled";
        return false;
    }
    int status = 0;
    std::string text =
        TakenText(VorlixFetchText(mSource.c_str(), &status, static_cast<int>(MAX_DOCUMENT_BYTES)));
    if (status == 0) {
        error = "no answer from " + QuotedText(mSource);
        return false;
    }
    if (status < 0) {
        error = "the document is larger than " + std::to_string(MAX_DOCUMENT_BYTES) + " bytes";
        return false;
    }
    if (status >= 400) {
        error = "HTTP status " + std::to_string(status);
        return false;
    }
    body = std::move(text);
    return true;
}

std::string WebDocumentSource::Describe() const {
    return mSource.empty() ? std::string("no source") : QuotedText(mSource);
}

}  // namespace vorlix
