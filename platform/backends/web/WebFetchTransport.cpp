#include "platform/backends/web/WebFetchTransport.h"

#include <utility>

#include "platform/backends/web/WebFetch.h"

namespace vorlix {

WebFetchTransport::WebFetchTransport(std::string baseUrl) : mBaseUrl(std::move(baseUrl)) {
    while (!mBaseUrl.empty() && mBaseUrl.back() == '/') {
        mBaseUrl.pop_back();
    }
}

WebFetchTransport::~WebFetchTransport() {
    if (mFetching != 0) {
        WebFetch::Abort(mFetching);
    }
}

void WebFetchTransport::Start(const OnlineRequest& request, const std::atomic<bool>& cancel,
                              Answer answer) {
    mQueue.push_back({request, &cancel, std::move(answer)});
    if (mFetching == 0) {
        StartNext();
    }
}

void WebFetchTransport::StartNext() {
    while (!mQueue.empty() && mQueue.front().cancel->load()) {
        Answer answer = std::move(mQueue.front().answer);
        mQueue.pop_front();
        OnlineResponse response;
        response.error = "cancelled at shutdown";
        answer(std::move(response));
    }
    if (mQueue.empty()) {
        return;
    }
    const OnlineRequest& request = mQueue.front().request;
    WebFetchRequest fetch;
    fetch.method = request.method;
    fetch.address = mBaseUrl + request.path;
    fetch.body = request.body;
    fetch.token = request.token;
    fetch.timeoutMs = TIMEOUT_MS;
    fetch.maxBodyBytes = MAX_BODY_BYTES;
    // The fetch under way is aborted with the transport, and its answer with it.
    mFetching =
        WebFetch::Start(fetch, [this](WebFetchAnswer arrived) { Arrived(std::move(arrived)); });
}

void WebFetchTransport::Arrived(WebFetchAnswer arrived) {
    mFetching = 0;
    Answer answer = std::move(mQueue.front().answer);
    mQueue.pop_front();
    OnlineResponse response;
    response.status = arrived.status;
    response.body = std::move(arrived.body);
    response.retryAfter = arrived.retryAfter;
    response.error = std::move(arrived.error);
    answer(std::move(response));
    StartNext();
}

}  // namespace vorlix
