/*
 * Fetches one configured document through WebFetch and gives the result to everyone who asked
 * while the fetch ran. Start checks the source, queues the callback and launches a fetch if none
 * is running; the fetch's callback turns the status into a FetchedDocument, and Answer empties the
 * queue. KeptDocument brackets the exchange: Begin supplies the ETag for the conditional request,
 * Finish settles the answer against it. A refused or cancelled request is never queued: its
 * callback runs inside Start.
 */
#include "platform/backends/web/WebDocumentSource.h"

#include <utility>

#include "platform/backends/web/WebFetch.h"
#include "platform/base/QuotedText.h"

namespace vorlix {
namespace {

bool IsWebAddress(const std::string& source) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

FetchedDocument Failed(std::string error) {
    FetchedDocument fetched;
    fetched.error = std::move(error);
    return fetched;
}

}  // namespace

WebDocumentSource::WebDocumentSource(std::string source, const std::filesystem::path& dataDir)
    : mSource(std::move(source)), mKept(dataDir) {}

WebDocumentSource::~WebDocumentSource() {
    if (mFetching != 0) {
        WebFetch::Abort(mFetching);
    }
}

void WebDocumentSource::Start(const std::atomic<bool>& cancel, Done done) {
    if (mSource.empty()) {
        done(Failed("no remote configuration source is set"));
        return;
    }
    // An address without "://", such as "config/a.json", passes this check and is resolved by the
    // browser against the page.
    if (mSource.find("://") != std::string::npos && !IsWebAddress(mSource)) {
        done(Failed("the page fetches only http:// and https:// addresses, not " +
                    QuotedText(mSource)));
        return;
    }
    if (cancel) {
        done(Failed("cancelled"));
        return;
    }
    // Queued before the check below, so a caller who joins a running fetch is answered too.
    mWaiting.push_back(std::move(done));
    if (mFetching != 0) {
        return;
    }
    mAskedAbout = mKept.Begin(mSource);
    WebFetchRequest request;
    request.address = mSource;
    request.ifNoneMatch = mAskedAbout ? mAskedAbout->etag : std::string();
    // As the desktop's fetch does; the browser follows only http and https.
    request.followRedirects = true;
    request.timeoutMs = TIMEOUT_MS;
    request.maxBodyBytes = static_cast<int>(MAX_DOCUMENT_BYTES);
    // Capturing this is sound because the destructor aborts the fetch, after which the callback is
    // not called.
    mFetching = WebFetch::Start(request, [this](WebFetchAnswer answer) {
        // Cleared before Answer, so that a callback which calls Start again launches a new fetch
        // instead of waiting for this finished one.
        mFetching = 0;
        if (answer.status == 0) {
            Answer(Failed(answer.error.empty() ? "no answer from " + QuotedText(mSource)
                                               : answer.error));
        } else if (answer.status >= 400) {
            Answer(Failed("HTTP status " + std::to_string(answer.status)));
        } else {
            FetchedDocument fetched;
            // Finish sees the body before it is moved into the result, and fills the error when it
            // returns false.
            fetched.ok = mKept.Finish(mSource, std::move(mAskedAbout), answer.status == 304,
                                      answer.etag, answer.body, fetched.error);
            if (fetched.ok) {
                fetched.body = std::move(answer.body);
            }
            Answer(std::move(fetched));
        }
    });
}

void WebDocumentSource::Answer(FetchedDocument fetched) {
    mAskedAbout.reset();
    // The queue is emptied before any callback runs: a Start made from a callback then adds to a
    // fresh queue and not to the one being walked.
    std::vector<Done> waiting = std::move(mWaiting);
    mWaiting.clear();
    // All but the last get a copy and the last gets the original: of three waiting, 0 and 1 copy,
    // 2 takes it. Writing i + 1 < size keeps an empty queue from wrapping below zero.
    for (std::size_t i = 0; i + 1 < waiting.size(); ++i) {
        waiting[i](fetched);
    }
    if (!waiting.empty()) {
        waiting.back()(std::move(fetched));
    }
}

std::string WebDocumentSource::Describe() const {
    return mSource.empty() ? std::string("no source") : QuotedText(mSource);
}

}  // namespace vorlix
