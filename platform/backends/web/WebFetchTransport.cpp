/*
 * Sends queued requests to the online server through the browser's fetch and brings the answers
 * back to their callbacks. Start queues a copy, StartNext hands the front entry to the script, and
 * the script later calls vorlix_web_fetch_done, which builds a response and passes it to Arrived.
 * The front entry stays in the queue while its fetch runs, because Arrived takes the callback from
 * there. A static map from fetch id to transport links the two sides, so the script holds a plain
 * number and not a pointer that could outlive its object.
 */
#include "platform/backends/web/WebFetchTransport.h"

#include <emscripten.h>

#include <chrono>
#include <map>
#include <utility>

#include "platform/backends/web/TakenText.h"
#include "platform/services/games/OnlineAnswer.h"

// Starts fetch `id`; its end calls vorlix_web_fetch_done, unless VorlixFetchAbort came first.
// A network failure, a refusal by CORS, a timeout and a redirect are all status 0: the page
// cannot tell them apart any better than the browser says.
// clang-format off
EM_JS(void, VorlixFetchStart, (unsigned id, const char* method, const char* address,
                               const char* body, const char* token, int timeoutMs, int limit), {
    const fetches = Module.vorlixFetches || (Module.vorlixFetches = new Map());
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, timeoutMs);
    fetches.set(id, controller);
    const finish = (status, text, retryAfter, error) => {
        clearTimeout(timer);
        if (!fetches.delete(id)) return;
        Module._vorlix_web_fetch_done(id, status, Module.vorlixText(text),
                                      Module.vorlixText(retryAfter), Module.vorlixText(error));
    };
    const headers = {"Accept": "application/json"};
    const data = UTF8ToString(body);
    if (data) headers["Content-Type"] = "application/json";
    const bearer = UTF8ToString(token);
    if (bearer) headers["Authorization"] = "Bearer " + bearer;
    fetch(UTF8ToString(address), {
        method: UTF8ToString(method), headers, body: data || undefined, signal: controller.signal,
        mode: "cors", credentials: "omit", cache: "no-store", redirect: "manual",
        referrerPolicy: "no-referrer",
    }).then((response) => {
        if (response.type === "opaqueredirect") {
            // With redirect set to "manual" the browser hides the redirect's real status and
            // headers, so it is reported as status 0 with a reason of its own.
            return finish(0, "", "", "the server answered with a redirect");
        }
        return response.text().then((text) => {
            if (lengthBytesUTF8(text) > limit) {
                // Counted in UTF-8 bytes, once the whole text is here; a limit of 1 << 20 shifts
                // down to 1, so the message says 1 MiB.
                return finish(0, "", "", "the answer is larger than " + (limit >> 20) + " MiB");
            }
            // Read by the same code as the desktop's (seconds or an HTTP date).
            finish(response.status, text, response.headers.get("Retry-After") || "", "");
        });
    }).catch((error) => {
        finish(0, "", "", timedOut ? "no answer within " + timeoutMs / 1000 + " s"
                                  : String((error && error.message) || error));
    });
});
// Removing the id before abort() keeps the end quiet: the abort rejects the fetch, finish still
// clears the timer, then finds no entry and returns without calling C++.
EM_JS(void, VorlixFetchAbort, (unsigned id), {
    const fetches = Module.vorlixFetches;
    const controller = fetches && fetches.get(id);
    if (!controller) return;
    fetches.delete(id);
    controller.abort();
});
// clang-format on

namespace vorlix {
namespace {

// The fetches under way and their transports: an answer whose transport is gone is dropped.
std::map<std::uint32_t, WebFetchTransport*>& Fetching() {
    static std::map<std::uint32_t, WebFetchTransport*> fetching;
    return fetching;
}

// Zero stands for no fetch, so the counter steps over it when it wraps: after 4294967295 it
// becomes 0, and the second increment gives 1.
std::uint32_t NextId() {
    static std::uint32_t next = 0;
    return ++next == 0 ? ++next : next;
}

}  // namespace

WebFetchTransport::WebFetchTransport(std::string baseUrl) : mBaseUrl(std::move(baseUrl)) {
    while (!mBaseUrl.empty() && mBaseUrl.back() == '/') {
        mBaseUrl.pop_back();
    }
}

WebFetchTransport::~WebFetchTransport() {
    // Queued callbacks are destroyed without being run.
    if (mFetching != 0) {
        Fetching().erase(mFetching);
        VorlixFetchAbort(mFetching);
    }
}

void WebFetchTransport::Start(const OnlineRequest& request, const std::atomic<bool>& cancel,
                              Answer answer) {
    // The request is copied but the cancel flag is kept by address, so the flag must outlive the
    // entry. It is read when the entry reaches the front; raising it later does not stop a fetch
    // already sent.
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
    mFetching = NextId();
    Fetching()[mFetching] = this;
    const std::string address = mBaseUrl + request.path;
    // The script copies these strings with UTF8ToString before it returns, so the pointers need to
    // last no longer than this call.
    VorlixFetchStart(mFetching, request.method.c_str(), address.c_str(), request.body.c_str(),
                     request.token.c_str(), TIMEOUT_MS, MAX_BODY_BYTES);
}

void WebFetchTransport::Arrived(std::uint32_t id, OnlineResponse response) {
    const auto found = Fetching().find(id);
    if (found == Fetching().end()) {
        return;
    }
    WebFetchTransport& transport = *found->second;
    Fetching().erase(found);
    transport.mFetching = 0;
    Answer answer = std::move(transport.mQueue.front().answer);
    transport.mQueue.pop_front();
    if (!response.reached()) {
        response.body.clear();
    }
    answer(std::move(response));
    transport.StartNext();
}

}  // namespace vorlix

extern "C" {

// The page's script calls it with the answer of a fetch; it takes (frees) the texts.
EMSCRIPTEN_KEEPALIVE void vorlix_web_fetch_done(unsigned id, int status, char* body,
                                                char* retryAfter, char* error) {
    vorlix::OnlineResponse response;
    response.status = status;
    response.body = vorlix::TakenText(body);
    // Retry-After may be a date, which needs the current time to become a number of seconds.
    response.retryAfter = vorlix::OnlineAnswer::RetryAfterSeconds(vorlix::TakenText(retryAfter),
                                                                  std::chrono::system_clock::now());
    response.error = vorlix::TakenText(error);
    vorlix::WebFetchTransport::Arrived(id, std::move(response));
}

}  // extern "C"
