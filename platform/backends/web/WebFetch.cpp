/*
 * Runs HTTP requests through the browser's fetch and brings each answer back to a C++ callback.
 * Start files the callback under a new id and hands the request to the page's script, which keeps
 * an AbortController under the same id. When the fetch ends, the script calls
 * vorlix_web_fetch_done, which rebuilds the answer and passes it to Arrived. An id is dropped from
 * both maps when its fetch ends or is aborted, so a callback runs at most once. Status 0 marks a
 * failure without a usable response, explained by the error text.
 */
#include "platform/backends/web/WebFetch.h"

#include <emscripten.h>

#include <chrono>
#include <map>
#include <utility>

#include "platform/backends/web/TakenText.h"
#include "platform/services/games/OnlineAnswer.h"

// Starts fetch `id`; its end calls vorlix_web_fetch_done, unless VorlixFetchAbort came first.
// clang-format off
EM_JS(void, VorlixFetchStart, (unsigned id, const char* method, const char* address,
                               const char* body, const char* token, const char* ifNoneMatch,
                               int follow, int timeoutMs, int limit), {
    const fetches = Module.vorlixFetches || (Module.vorlixFetches = new Map());
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, timeoutMs);
    fetches.set(id, controller);
    const finish = (status, text, retryAfter, etag, error) => {
        clearTimeout(timer);
        if (!fetches.delete(id)) return;
        Module._vorlix_web_fetch_done(id, status, Module.vorlixText(text),
                                      Module.vorlixText(retryAfter), Module.vorlixText(etag),
                                      Module.vorlixText(error));
    };
    const headers = {"Accept": "application/json"};
    const data = UTF8ToString(body);
    if (data) headers["Content-Type"] = "application/json";
    const bearer = UTF8ToString(token);
    if (bearer) headers["Authorization"] = "Bearer " + bearer;
    const tag = UTF8ToString(ifNoneMatch);
    if (tag) headers["If-None-Match"] = tag;
    // The conditional request's 304 comes back as it stands: "no-store" leaves the browser's
    // cache out of it.
    fetch(UTF8ToString(address), {
        method: UTF8ToString(method), headers, body: data || undefined, signal: controller.signal,
        mode: "cors", credentials: "omit", cache: "no-store",
        redirect: follow ? "follow" : "manual", referrerPolicy: "no-referrer",
    }).then((response) => {
        if (response.type === "opaqueredirect") {
            // With manual redirects the browser hides the response's status and headers, so there
            // is nothing to pass on but a failure.
            return finish(0, "", "", "", "the server answered with a redirect");
        }
        return response.text().then((text) => {
            if (lengthBytesUTF8(text) > limit) {
                // The limit is checked in UTF-8 bytes once the whole text has been read. The shift
                // turns bytes into whole MiB: 3145728 >> 20 gives 3.
                return finish(0, "", "", "", "the answer is larger than " + (limit >> 20) + " MiB");
            }
            // Retry-After is read by the same code as the desktop's (seconds or an HTTP date).
            finish(response.status, text, response.headers.get("Retry-After") || "",
                   response.headers.get("ETag") || "", "");
        });
    }).catch((error) => {
        finish(0, "", "", "", timedOut ? "no answer within " + timeoutMs / 1000 + " s"
                                      : String((error && error.message) || error));
    });
});
// The entry is deleted before the controller fires: aborting rejects the fetch, whose catch still
// runs finish, and finish then clears the timer, finds no entry and returns without calling into
// C++. An unknown id does nothing.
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

// The fetches under way and whom they answer.
std::map<std::uint32_t, WebFetch::Done>& Fetching() {
    static std::map<std::uint32_t, WebFetch::Done> fetching;
    return fetching;
}

// Zero is never handed out, since WebDocumentSource keeps 0 for "no fetch". When the counter wraps
// from 4294967295 to 0, it is stepped once more and gives 1.
std::uint32_t NextId() {
    static std::uint32_t next = 0;
    return ++next == 0 ? ++next : next;
}

}  // namespace

std::uint32_t WebFetch::Start(const WebFetchRequest& request, Done done) {
    const std::uint32_t id = NextId();
    // Stored before the script starts, so the answer finds its callback.
    Fetching()[id] = std::move(done);
    // The pointers need to last only for this call: the script copies each string with
    // UTF8ToString before it returns.
    VorlixFetchStart(id, request.method.c_str(), request.address.c_str(), request.body.c_str(),
                     request.token.c_str(), request.ifNoneMatch.c_str(),
                     request.followRedirects ? 1 : 0, request.timeoutMs, request.maxBodyBytes);
    return id;
}

void WebFetch::Abort(std::uint32_t id) {
    // Only an id still waiting reaches the script, so aborting a finished fetch, or 0, has no
    // effect.
    if (Fetching().erase(id) != 0) {
        VorlixFetchAbort(id);
    }
}

void WebFetch::Arrived(std::uint32_t id, WebFetchAnswer answer) {
    const auto found = Fetching().find(id);
    // The fetch was aborted or already answered, so nobody is waiting.
    if (found == Fetching().end()) {
        return;
    }
    // The callback is moved out and its entry erased before it is called, because it may start or
    // abort fetches itself and so change the map.
    Done done = std::move(found->second);
    Fetching().erase(found);
    // A failure carries no body, whatever text came with it.
    if (answer.status == 0) {
        answer.body.clear();
    }
    done(std::move(answer));
}

}  // namespace vorlix

extern "C" {

// The page's script calls it with the answer of a fetch; it takes (frees) the four texts.
EMSCRIPTEN_KEEPALIVE void vorlix_web_fetch_done(unsigned id, int status, char* body,
                                                char* retryAfter, char* etag, char* error) {
    vorlix::WebFetchAnswer answer;
    answer.status = status;
    answer.body = vorlix::TakenText(body);
    // The current time is passed in because a date in Retry-After becomes a number of seconds only
    // relative to now.
    answer.retryAfter = vorlix::OnlineAnswer::RetryAfterSeconds(vorlix::TakenText(retryAfter),
                                                                std::chrono::system_clock::now());
    answer.etag = vorlix::TakenText(etag);
    answer.error = vorlix::TakenText(error);
    // The four texts are already freed here, so an answer that Arrived drops leaks none of them.
    vorlix::WebFetch::Arrived(id, std::move(answer));
}

}  // extern "C"
