#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/remote/KeptDocument.h"
#include "platform/services/remote/RemoteDocumentSource.h"

namespace vorlix {

// The desktop's remote configuration source, named in the configuration as:
//   - an http:// or https:// address, fetched with libcurl (redirects only to http or https),
//     which is opened by the first such fetch, on the worker;
//   - a file:// address, read as the path it names (file:///p, file://localhost/p);
//   - a path: absolute, or relative to the data folder (beside the user's config.json);
//   - nothing (empty): there is no source, and every fetch fails.
// A fetch gives up after `timeoutSeconds`; an HTTP error status is a failure. An address's
// document is kept in the data folder with its ETag (KeptDocument), and the next fetch asks
// only whether it changed: on 304 the kept document is the answer.
class CurlDocumentSource final : public BlockingDocumentSource {
public:
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 10.0;

    CurlDocumentSource(std::string source, const std::filesystem::path& dataDir,
                       double timeoutSeconds = DEFAULT_TIMEOUT_SECONDS);

    bool Fetch(const std::atomic<bool>& cancel, std::string& body, std::string& error) override;
    std::string Describe() const override;
    bool Configured() const override { return mKind != Kind::None; }

    // What the source was read as; for tests. A file:// address is a Path.
    enum class Kind { None, Address, Path, Unsupported };
    Kind kind() const { return mKind; }
    const std::string& address() const { return mAddress; }
    const std::filesystem::path& path() const { return mPath; }

private:
    // What an address answered: the body, or that the document with `ifNoneMatch` is still
    // the current one.
    struct Answer {
        bool notModified = false;
        std::string etag;
    };
    bool FetchKept(const std::atomic<bool>& cancel, std::string& body, std::string& error);
    bool FetchAddress(const std::atomic<bool>& cancel, const std::string& ifNoneMatch,
                      std::string& body, Answer& answer, std::string& error);
    bool ReadPath(std::string& body, std::string& error) const;

    Kind mKind = Kind::None;
    std::string mSource;
    std::string mUnsupported;  // why, for Kind::Unsupported
    std::string mAddress;
    std::filesystem::path mPath;
    double mTimeoutSeconds;
    // Keeps nothing without a data folder.
    KeptDocument mKept;
};

}  // namespace vorlix
