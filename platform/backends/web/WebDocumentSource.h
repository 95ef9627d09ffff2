#pragma once

#include <string>

#include "platform/services/remote/RemoteDocumentSource.h"

namespace vorlix {

// The page's remote configuration source: an http:// or https:// address (or one relative to
// the page), fetched by the browser. The page has no worker thread: the fetch runs between
// frames, as a synchronous request, so a frame never waits for it. An empty source is no
// source; any other kind of address is refused. An HTTP error status is a failure.
class WebDocumentSource final : public RemoteDocumentSource {
public:
    explicit WebDocumentSource(std::string source);

    bool Fetch(const std::atomic<bool>& cancel, std::string& body, std::string& error) override;
    std::string Describe() const override;
    bool Configured() const override { return !mSource.empty(); }

private:
    std::string mSource;
};

}  // namespace vorlix
