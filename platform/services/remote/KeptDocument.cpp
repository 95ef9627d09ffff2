/*
 * Stores one served document with its address and ETag as a JSON file and decides when it may
 * stand in for a download. A fetch calls Begin before the request and hands the entry it got to
 * Finish after the answer; Read, Write and Forget do the work beneath. The same two checks, a
 * usable tag and a body that parses as a JSON object, guard both reading and writing. The object
 * itself holds just the file's path, and an empty path turns reading, writing and forgetting into
 * no-ops.
 */
#include "platform/services/remote/KeptDocument.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/base/JsonReader.h"
#include "platform/base/Log.h"
#include "platform/services/remote/RemoteDocumentSource.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/SmallFile.h"

namespace vorlix {
namespace {

using nlohmann::json;

// The body is held as a JSON string: escapes may make it longer than the document itself.
constexpr std::size_t MAX_FILE_BYTES = 2 * RemoteDocumentSource::MAX_DOCUMENT_BYTES + 4096;

bool IsDocument(const std::string& body) {
    std::string ignored;
    const std::optional<json> document = JsonReader::Parse(body, ignored);
    return document && document->is_object();
}

}  // namespace

KeptDocument::KeptDocument(std::filesystem::path dataDir)
    : mFile(dataDir.empty() ? std::filesystem::path() : std::move(dataDir) / FILE_NAME) {}

bool KeptDocument::UsableEtag(const std::string& etag) {
    if (etag.empty() || etag.size() > MAX_ETAG_BYTES) {
        return false;
    }
    for (const char c : etag) {
        // Spaces and control characters fall below 0x21, so a line break cannot get into the
        // request header. Bytes from 0x80 up fail either way: they are negative where char is
        // signed and above 0x7E where it is not.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

std::optional<KeptDocument::Entry> KeptDocument::Read(const std::string& address,
                                                      std::string& error) const {
    error.clear();
    if (mFile.empty()) {
        return std::nullopt;
    }
    std::string text;
    const SmallFile::Status status = SmallFile::Read(mFile, MAX_FILE_BYTES, text);
    if (status == SmallFile::Status::Missing) {
        return std::nullopt;
    }
    if (status != SmallFile::Status::Ok) {
        error = mFile.string() + " " + SmallFile::Describe(status);
        return std::nullopt;
    }
    const std::optional<json> kept = JsonReader::Parse(text, error);
    if (!kept || !kept->is_object() || !(*kept)["address"].is_string() ||
        !(*kept)["etag"].is_string() || !(*kept)["body"].is_string()) {
        error = mFile.string() + " is not a kept document" + (error.empty() ? "" : " (" + error + ")");
        return std::nullopt;
    }
    Entry entry{(*kept)["address"].get<std::string>(), (*kept)["etag"].get<std::string>(),
                (*kept)["body"].get<std::string>()};
    // No reason is set here, so Begin neither warns nor deletes the file.
    if (entry.address != address) {
        return std::nullopt;  // another source's: the first fetch from this one is whole
    }
    // Sent back with If-None-Match, a 304 would bring back whatever is kept: only a sound
    // document may stand in for the server's.
    if (!UsableEtag(entry.etag) || !IsDocument(entry.body)) {
        error = mFile.string() + " holds a damaged document";
        return std::nullopt;
    }
    return entry;
}

bool KeptDocument::Write(const Entry& entry, std::string& error) const {
    if (mFile.empty()) {
        return true;
    }
    if (!UsableEtag(entry.etag) || !IsDocument(entry.body)) {
        // The old file has to go too: its tag belongs to a document the server has since replaced,
        // and would otherwise be sent again.
        Forget();
        return true;  // nothing worth asking about next time
    }
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would make dump
    // throw.
    const json kept{{"address", entry.address}, {"etag", entry.etag}, {"body", entry.body}};
    return AtomicFile::Replace(mFile, kept.dump(-1, ' ', false, json::error_handler_t::replace),
                               error);
}

void KeptDocument::Forget() const {
    if (mFile.empty()) {
        return;
    }
    // With the error code a failed removal does not throw; a file left behind is checked again by
    // the next Read.
    std::error_code ignored;
    std::filesystem::remove(mFile, ignored);
}

std::optional<KeptDocument::Entry> KeptDocument::Begin(const std::string& address) const {
    std::string why;
    std::optional<Entry> kept = Read(address, why);
    if (!why.empty()) {
        Log::Warning("Remote configuration: " + why + "; the whole document is fetched");
        Forget();
    }
    return kept;
}

bool KeptDocument::Finish(const std::string& address, std::optional<Entry> kept, bool notModified,
                          const std::string& etag, std::string& body, std::string& error) const {
    if (notModified) {
        // Failing here keeps the empty body of a 304 from passing as a document.
        if (!kept) {
            body.clear();
            error = "HTTP status 304 to a fetch that kept no document";
            return false;
        }
        body = std::move(kept->body);
        Log::Info("Remote configuration: " + address + " is unchanged; the kept document stands");
        return true;
    }
    // A body that is not a JSON object is not kept, yet Finish still returns true with it: judging
    // the content is left to whoever parses it.
    std::string why;
    if (!Write({address, etag, body}, why)) {
        Log::Warning("Remote configuration: the document cannot be kept (" + why + ")");
    }
    return true;
}

}  // namespace vorlix
