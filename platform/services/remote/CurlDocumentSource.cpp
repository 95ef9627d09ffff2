/*
 * Turns one configured source string into a document body. The constructor classifies the string
 * once and Fetch dispatches on the result: a path is read through SmallFile, an address goes
 * through FetchKept, and the other kinds fail with a reason. FetchKept puts the transfer between
 * KeptDocument's Begin and Finish, so a stored ETag goes out with the request and a 304 becomes
 * the stored body again. Fetch blocks until the read or transfer ends, and only the transfer is
 * given the cancel flag.
 */
#include "platform/services/remote/CurlDocumentSource.h"
#include "platform/services/curl/CurlLibrary.h"
#include "platform/storage/SmallFile.h"

#include <memory>
#include <optional>
#include <string_view>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Keeps the last response's ETag (a redirect's headers come first and do not count).
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& etag = *static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    // Each response starts with its own status line, so a tag seen on a 302 is dropped when the
    // 200 after it begins. A last response without an ETag leaves the string empty.
    if (line.rfind("HTTP/", 0) == 0) {
        etag.clear();
    } else if (const std::optional<std::string_view> value = CurlHeaderValue(line, "ETag")) {
        etag = *value;
    }
    // libcurl aborts the transfer when the count returned differs from the count delivered, so
    // ignored lines report their full size too.
    return bytes;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The local path a file:// address names (file:///p or file://localhost/p, %-escapes
// decoded); nothing for another host or a broken escape.
std::optional<fs::path> LocalPathOf(const std::string& address) {
    std::string rest = address.substr(std::string_view("file://").size());
    // Only the host name is erased and its slash stays as the root: localhost/p becomes /p.
    // Another host leaves no leading slash and is refused below.
    if (StartsWith(rest, "localhost/")) {
        rest.erase(0, std::string_view("localhost").size());
    }
    if (!StartsWith(rest, "/")) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the string: in "/a%4" the percent sign is at index 2 of 4
        // characters, 2 + 2 < 4 is false, and the address is refused. `low` is read only after a
        // valid `high`, which keeps its index in range.
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        // %00 is refused as well, since a zero byte would cut the path short wherever it is used
        // as a C string.
        if (low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // For %2F this is 2 * 16 + 15 = 47, a slash. The extra step of 2 and the loop's own
        // increment pass all three characters.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return fs::path(path);
}

}  // namespace

CurlDocumentSource::CurlDocumentSource(std::string source, const fs::path& dataDir,
                                       double timeoutSeconds)
    : mSource(std::move(source)), mTimeoutSeconds(timeoutSeconds), mKept(dataDir) {
    // The order matters: the general "://" test must come after the accepted schemes, or it would
    // claim them too.
    if (mSource.empty()) {
        mKind = Kind::None;
    } else if (StartsWith(mSource, "http://") || StartsWith(mSource, "https://")) {
        mKind = Kind::Address;
        mAddress = mSource;
    } else if (StartsWith(mSource, "file://")) {
        // Read as a path, not by libcurl: its open of a pipe or a device never returns.
        if (std::optional<fs::path> local = LocalPathOf(mSource)) {
            mKind = Kind::Path;
            mPath = std::move(*local);
        } else {
            mKind = Kind::Unsupported;
            mUnsupported = "a file:// address names a file on this machine (file:///path)";
        }
    } else if (mSource.find("://") != std::string::npos) {
        mKind = Kind::Unsupported;
        mUnsupported = "only http://, https:// and file:// addresses or paths are fetched";
    } else {
        mKind = Kind::Path;
        const fs::path path(mSource);
        // Without a data folder a relative path stays as given and so resolves against the working
        // directory.
        mPath = path.is_absolute() || dataDir.empty() ? path : dataDir / path;
    }
}

std::string CurlDocumentSource::Describe() const {
    switch (mKind) {
        case Kind::None:
            return "no source";
        case Kind::Address:
            return mAddress;
        case Kind::Path:
            return mPath.string();
        case Kind::Unsupported:
            return mSource;
    }
    return mSource;
}

bool CurlDocumentSource::Fetch(const std::atomic<bool>& cancel, std::string& body,
                               std::string& error) {
    body.clear();
    switch (mKind) {
        case Kind::None:
            error = "no source is configured (remoteConfigSource is empty)";
            return false;
        case Kind::Unsupported:
            error = mUnsupported;
            return false;
        case Kind::Path:
            return ReadPath(body, error);
        case Kind::Address:
            return FetchKept(cancel, body, error);
    }
    return false;
}

bool CurlDocumentSource::FetchKept(const std::atomic<bool>& cancel, std::string& body,
                                   std::string& error) {
    // With nothing kept, the empty tag makes the request unconditional. A failed transfer returns
    // before Finish, so a kept entry survives for the next attempt.
    std::optional<KeptDocument::Entry> kept = mKept.Begin(mAddress);
    Answer answer;
    if (!FetchAddress(cancel, kept ? kept->etag : std::string(), body, answer, error)) {
        return false;
    }
    return mKept.Finish(mAddress, std::move(kept), answer.notModified, answer.etag, body, error);
}

bool CurlDocumentSource::ReadPath(std::string& body, std::string& error) const {
    // Anything but a small regular file is refused: a pipe or a device could block the worker
    // for good.
    const SmallFile::Status status = SmallFile::Read(mPath, MAX_DOCUMENT_BYTES, body);
    if (status != SmallFile::Status::Ok) {
        error = std::string("the file ") + SmallFile::Describe(status);
        return false;
    }
    return true;
}

bool CurlDocumentSource::FetchAddress(const std::atomic<bool>& cancel,
                                      const std::string& ifNoneMatch, std::string& body,
                                      Answer& answer, std::string& error) {
    const CurlLibrary* library = CurlLibrary::Get(error);
    if (library == nullptr) {
        return false;
    }
    const CurlLibrary& lib = *library;
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(lib.easyInit(), lib.easyCleanup);
    if (!curl) {
        error = "libcurl could not start a transfer";
        return false;
    }
    CurlTransfer transfer{&body, MAX_DOCUMENT_BYTES, &cancel};
    // The default of 10.0 seconds becomes 10000 ms.
    const long timeoutMs = static_cast<long>(mTimeoutSeconds * 1000.0);
    CURL* handle = curl.get();
    lib.Prepare(handle, mAddress.c_str(), timeoutMs, timeoutMs, "vorlix-remote-config/1", transfer);
    // A server must not be able to send the fetch to a local file.
    lib.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(handle, CURLOPT_MAXREDIRS, 5L);
    // A status of 400 or above then ends as CURLE_HTTP_RETURNED_ERROR, so an error page is not
    // taken for the document; a 304 still ends as CURLE_OK.
    lib.easySetopt(handle, CURLOPT_FAILONERROR, 1L);
    // The conditional fetch: one request header, and the answer's headers read for its ETag.
    const std::string condition = "If-None-Match: " + ifNoneMatch;
    // libcurl stores only the pointer to this list, so the list must live until easyPerform has
    // returned.
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        ifNoneMatch.empty() ? nullptr : lib.slistAppend(nullptr, condition.c_str()),
        lib.slistFreeAll);
    std::string etag;
    lib.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    lib.easySetopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    lib.easySetopt(handle, CURLOPT_HEADERDATA, &etag);

    const CURLcode result = lib.easyPerform(handle);
    if (result == CURLE_OK) {
        long status = 0;
        lib.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // A 304 carries no body, so `body` is still empty here and Finish fills it from the kept
        // entry.
        answer.notModified = status == 304;
        answer.etag = std::move(etag);
        return true;
    }
    // Part of the document may have arrived before the failure, and it must not be mistaken for a
    // whole one.
    body.clear();
    // Tested before the result codes, because a transfer stopped for its size also ends in a
    // libcurl error whose text would hide the cause.
    if (transfer.tooLarge) {
        error = "the document is larger than 1 MiB";
    } else if (result == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        lib.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        error = "HTTP status " + std::to_string(status);
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        error = "timed out after " + std::to_string(timeoutMs) + " ms";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        error = "cancelled at shutdown";
    } else {
        error =
            transfer.message[0] != '\0' ? std::string(transfer.message) : lib.easyStrerror(result);
    }
    return false;
}

}  // namespace vorlix
