/*
 * Performs HTTP requests through one libcurl handle and reports each outcome as an OnlineResponse.
 * The first Send loads the library and makes the handle, later ones reuse it, and the destructor
 * frees it. While a transfer runs, callbacks write into the response that Send returns. Nothing
 * here locks the handle, so calls to Send must not overlap.
 */
#include "platform/services/games/CurlTransport.h"
#include "platform/services/curl/CurlLibrary.h"
#include "platform/services/games/OnlineAnswer.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {
namespace {

// libcurl hands over one header line at a time, not null-terminated, and aborts the transfer
// unless the full byte count is returned.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& response = *static_cast<OnlineResponse*>(user);
    const std::size_t bytes = size * count;
    if (const std::optional<std::string_view> value =
            CurlHeaderValue(std::string_view(data, bytes), "Retry-After")) {
        response.retryAfter =
            OnlineAnswer::RetryAfterSeconds(*value, std::chrono::system_clock::now());
    }
    return bytes;
}

}  // namespace

CurlTransport::CurlTransport(std::string baseUrl) : mBaseUrl(std::move(baseUrl)) {
    // Request paths are appended unchanged, so they bring their own slash: base "/v1//" becomes
    // "/v1", and "/saves" then gives "/v1/saves".
    while (!mBaseUrl.empty() && mBaseUrl.back() == '/') {
        mBaseUrl.pop_back();
    }
}

CurlTransport::~CurlTransport() {
    if (mCurl != nullptr) {
        mLibrary->easyCleanup(static_cast<CURL*>(mCurl));
    }
}

OnlineResponse CurlTransport::Send(const OnlineRequest& request, const std::atomic<bool>& cancel) {
    OnlineResponse response;
    if (mCurl == nullptr) {
        // Opened here, on the worker: a start does not wait for libcurl and its libraries.
        mLibrary = CurlLibrary::Get(response.error);
        // mCurl stays null on failure, so the next Send tries again.
        if (mLibrary == nullptr) {
            return response;
        }
        mCurl = mLibrary->easyInit();
        if (mCurl == nullptr) {
            response.error = "libcurl could not start a transfer";
            return response;
        }
    }
    auto* curl = static_cast<CURL*>(mCurl);
    const CurlLibrary& lib = *mLibrary;
    // The handle keeps its connection between requests; its options start afresh.
    lib.easyReset(curl);
    CurlTransfer transfer{&response.body, MAX_BODY_BYTES, &cancel};
    const std::string url = mBaseUrl + request.path;
    curl_slist* headers = nullptr;
    headers = lib.slistAppend(headers, "Accept: application/json");
    if (!request.body.empty()) {
        headers = lib.slistAppend(headers, "Content-Type: application/json");
    }
    std::string authorization;
    if (!request.token.empty()) {
        authorization = "Authorization: Bearer " + request.token;
        headers = lib.slistAppend(headers, authorization.c_str());
    }
    lib.Prepare(curl, url.c_str(), TIMEOUT_MS, CONNECT_TIMEOUT_MS, "vorlix/1", transfer);
    lib.easySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "POST" || request.method == "PUT") {
        // libcurl keeps only the pointer, so the body must stay alive until easyPerform returns;
        // the explicit size lets it contain zero bytes.
        lib.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    lib.easySetopt(curl, CURLOPT_HEADERDATA, &response);

    const CURLcode result = lib.easyPerform(curl);
    // The handle still points at the freed list until easyReset clears it in the next Send.
    lib.slistFreeAll(headers);
    // A stale pointer must not outlive the call.
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    // CURLE_OK speaks for the transfer, not the request: callers must still check the status.
    if (result == CURLE_OK) {
        long status = 0;
        lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        return response;
    }
    response.status = 0;
    // An interrupted transfer may leave part of a body, which must not pass for an answer.
    response.body.clear();
    // Tested before the result code, so that the size limit is named rather than libcurl's general
    // failure.
    if (transfer.tooLarge) {
        response.error = "the answer is larger than 1 MiB";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        response.error = "cancelled at shutdown";
    } else {
        response.error =
            transfer.message[0] != '\0' ? std::string(transfer.message) : lib.easyStrerror(result);
    }
    return response;
}

}  // namespace vorlix
