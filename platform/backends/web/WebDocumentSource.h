#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/remote/KeptDocument.h"
#include "platform/services/remote/RemoteDocumentSource.h"

namespace vorlix {

// The page's remote configuration source: an http:// or https:// address (or one relative to
// the page), fetched by the browser's fetch, which never holds up a frame: the answer comes
// from the browser's event loop between frames, or fails after TIMEOUT_MS. An empty source is
// no source; any other kind of address is refused. An HTTP error status is a failure. As on
// the desktop, the document is kept in the data folder with its ETag (KeptDocument) and the
// next fetch asks only whether it changed. A fetch asked for while one is under way is
// answered by that one.
class WebDocumentSource final : public RemoteDocumentSource {
public:
    static constexpr int TIMEOUT_MS = 10'000;

    WebDocumentSource(std::string source, const std::filesystem::path& dataDir);
    // The fetch under way is aborted; its answer never comes.
    ~WebDocumentSource() override;
    WebDocumentSource(const WebDocumentSource&) = delete;
    WebDocumentSource& operator=(const WebDocumentSource&) = delete;

    void Start(const std::atomic<bool>& cancel, Done done) override;
    std::string Describe() const override;
    bool Configured() const override { return !mSource.empty(); }

private:
    void Answer(FetchedDocument fetched);

    std::string mSource;
    KeptDocument mKept;
    // The fetch under way (0: none), what was kept when it began, and whom it answers.
    std::uint32_t mFetching = 0;
    std::optional<KeptDocument::Entry> mAskedAbout;
    std::vector<Done> mWaiting;
};

}  // namespace vorlix
