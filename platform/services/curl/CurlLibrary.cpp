/*
 * Opens libcurl at run time, refuses a library that is too old or lacks a function, and gives
 * every transfer the same limits and callbacks. Get runs Open once for the process and remembers
 * its outcome, so callers share one function table or one reason for having none. Prepare then
 * ties an easy handle to a CurlTransfer. While the transfer runs, OnData fills that object's body
 * up to its limit and OnProgress watches its cancel flag, so the object must outlive the transfer.
 * CurlHeaderValue stands apart and picks one header's value out of a response line.
 */
#include "platform/services/curl/CurlLibrary.h"

#include <cctype>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"

namespace vorlix {
namespace {

// Returning fewer bytes than were offered makes libcurl fail the transfer as a write error, and
// tooLarge lets the caller tell this from a real one. The chunk that would cross the limit is
// dropped whole: with maxBytes 10 and 8 bytes held, 2 more are taken, but 3 are refused and the
// body stays at 8.
std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<CurlTransfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body->size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.body->append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Nonzero aborts: the service is shutting down and must not wait out the timeout.
    return static_cast<CurlTransfer*>(user)->cancel->load() ? 1 : 0;
}

// libcurl packs a version as one byte each for major, minor and patch: 0x075500 gives 7, 0x55 = 85
// and 0, so "7.85.0".
std::string VersionText(unsigned number) {
    return std::to_string(number >> 16) + "." + std::to_string((number >> 8) & 0xFF) + "." +
           std::to_string(number & 0xFF);
}

}  // namespace

// The length test comes first because it makes reading line[name.size()] valid. Asking for the
// colon exactly there keeps a longer header that merely starts with the name from matching. A
// header with nothing but blanks after the colon gives an empty value, not nullopt.
std::optional<std::string_view> CurlHeaderValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(name[i]))) {
            return std::nullopt;
        }
    }
    std::string_view value = line.substr(name.size() + 1);
    const std::size_t start = value.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return std::string_view();
    }
    value = value.substr(start);
    return value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
}

std::unique_ptr<CurlLibrary> CurlLibrary::Open(const char* library, std::string& error) {
    SharedLibrary handle = SharedLibrary::Open(library, error);
    if (!handle.isOpen()) {
        return nullptr;
    }
    auto curl = std::make_unique<CurlLibrary>();
    std::string missing;
    // The chain stops at the first function not found, so `missing` names that one. versionInfo
    // may be called only when the whole chain succeeded, as its pointer could still be null.
    const bool found = handle.Find("curl_global_init", curl->globalInit, missing) &&
                       handle.Find("curl_version_info", curl->versionInfo, missing) &&
                       handle.Find("curl_easy_init", curl->easyInit, missing) &&
                       handle.Find("curl_easy_cleanup", curl->easyCleanup, missing) &&
                       handle.Find("curl_easy_reset", curl->easyReset, missing) &&
                       handle.Find("curl_easy_setopt", curl->easySetopt, missing) &&
                       handle.Find("curl_easy_perform", curl->easyPerform, missing) &&
                       handle.Find("curl_easy_getinfo", curl->easyGetinfo, missing) &&
                       handle.Find("curl_easy_strerror", curl->easyStrerror, missing) &&
                       handle.Find("curl_slist_append", curl->slistAppend, missing) &&
                       handle.Find("curl_slist_free_all", curl->slistFreeAll, missing);
    const curl_version_info_data* info = found ? curl->versionInfo(CURLVERSION_NOW) : nullptr;
    // Global initialisation comes last, so a library refused for its functions or its version has
    // never been initialised and needs no cleanup.
    if (!found) {
        error = std::string(library) + " is not usable (is it libcurl?): " + missing;
    } else if (info == nullptr || info->version_num < MIN_VERSION) {
        error = std::string(library) + " is libcurl " +
                (info ? VersionText(info->version_num) : std::string("of no known version")) +
                ", older than the " + VersionText(MIN_VERSION) + " the game needs";
    } else if (curl->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = std::string(library) + " could not be initialised";
    } else {
        curl->version = VersionText(info->version_num);
        // Kept open for the process: transfers may run until exit.
        handle.KeepForProcess();
        return curl;
    }
    return nullptr;
}

void CurlLibrary::Prepare(CURL* handle, const char* url, long timeoutMs, long connectTimeoutMs,
                          const char* userAgent, CurlTransfer& transfer) const {
    easySetopt(handle, CURLOPT_URL, url);
    easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    easySetopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    easySetopt(handle, CURLOPT_USERAGENT, userAgent);
    // libcurl keeps the pointers to the message buffer and the transfer without copying what they
    // point to, so `transfer` must not move or be destroyed before the handle is done with it.
    easySetopt(handle, CURLOPT_ERRORBUFFER, transfer.message);
    easySetopt(handle, CURLOPT_WRITEFUNCTION, &OnData);
    easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Progress reports are off by default in libcurl; without this line OnProgress would never be
    // called and the cancel flag would have no effect.
    easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
}

const CurlLibrary* CurlLibrary::Get(std::string& error) {
    static std::once_flag opened;
    static std::unique_ptr<CurlLibrary> curl;
    static std::string why;
    // A failed opening counts as done too: later calls do not try again but get the same reason
    // from `why`, and the warning is logged a single time.
    std::call_once(opened, [] {
        curl = Open(LIBRARY, why);
        if (!curl) {
            Log::Warning("No remote documents or online services this session: " + why);
        }
    });
    if (!curl) {
        error = why;
    }
    return curl.get();
}

}  // namespace vorlix
