/*
 * Serves a document from memory that tests can change while a fetch runs; one mutex guards the
 * body, the failure and the hold.
 */
#include "platform/services/remote/RemoteDocumentSource.h"

#include <chrono>

namespace vorlix {

void FixedDocumentSource::setBody(std::string body) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mBody = std::move(body);
}

void FixedDocumentSource::setFailure(std::string reason) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mFailure = std::move(reason);
}

void FixedDocumentSource::setHeld(bool held) {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mHeld = held;
    }
    mReleased.notify_all();
}

bool FixedDocumentSource::Fetch(const std::atomic<bool>& cancel, std::string& body,
                                std::string& error) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Nothing notifies when `cancel` turns true, so the 10 ms limit on each wait is what lets a
    // held fetch notice it and go on to answer.
    while (mHeld && !cancel) {
        mReleased.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (!mFailure.empty()) {
        error = mFailure;
        return false;
    }
    body = mBody;
    return true;
}

}  // namespace vorlix
