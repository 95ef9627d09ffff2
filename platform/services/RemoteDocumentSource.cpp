/*
 * Answers fetches from memory, for a document fixed in advance: the setters replace the body or
 * the failure reason under one mutex, and Fetch takes that mutex too, a non-empty failure hiding
 * the body.
 */
#include "platform/services/RemoteDocumentSource.h"

namespace vorlix {

void FixedDocumentSource::setBody(std::string body) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mBody = std::move(body);
}

void FixedDocumentSource::setFailure(std::string reason) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mFailure = std::move(reason);
}

bool FixedDocumentSource::Fetch(const std::atomic<bool>&, std::string& body, std::string& error) {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (!mFailure.empty()) {
        error = mFailure;
        return false;
    }
    body = mBody;
    return true;
}

}  // namespace vorlix
