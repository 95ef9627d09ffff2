#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorlix {

// The last document an address served, with its ETag, kept in the data folder: the next fetch
// asks only whether it changed (If-None-Match), and an answer of 304 reads it from here.
// A kept file that is damaged, or holds another address's document, reads as nothing kept.
// Without a data folder nothing is kept. Both the desktop's fetch and the page's go through
// Begin and Finish, so the two keep and log alike.
class KeptDocument {
public:
    static constexpr const char* FILE_NAME = "remote-config.kept.json";
    // Longer ETags (or ones with other than visible ASCII) are not kept: the tag goes back to
    // the server in a header.
    static constexpr std::size_t MAX_ETAG_BYTES = 256;

    struct Entry {
        std::string address;
        std::string etag;
        std::string body;
    };

    explicit KeptDocument(std::filesystem::path dataDir);

    static bool UsableEtag(const std::string& etag);

    // What is kept for `address`; nothing when nothing usable is. `error` says why a kept file
    // was not usable (empty when there is simply none).
    std::optional<Entry> Read(const std::string& address, std::string& error) const;
    // Keeps `entry` in place of what was kept, written atomically; false with the reason.
    bool Write(const Entry& entry, std::string& error) const;
    void Forget() const;

    // What a fetch of `address` asks about: the kept entry, whose tag goes in If-None-Match.
    // A kept file that cannot be used is logged and forgotten: the whole document is fetched.
    std::optional<Entry> Begin(const std::string& address) const;
    // Settles a fetch that got an answer. On 304 (`notModified`) the document is `kept`'s
    // body, placed in `body` (false, with the reason, when nothing was kept); otherwise `body`
    // is the new document, kept with `etag` (a failure to keep it is logged, not fatal).
    bool Finish(const std::string& address, std::optional<Entry> kept, bool notModified,
                const std::string& etag, std::string& body, std::string& error) const;

    const std::filesystem::path& file() const { return mFile; }

private:
    std::filesystem::path mFile;
};

}  // namespace vorlix
