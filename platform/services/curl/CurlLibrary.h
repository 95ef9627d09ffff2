#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

// What every transfer of the game keeps: the answer's body up to a limit, the flag that
// cancels it, and libcurl's own words for a failure.
struct CurlTransfer {
    std::string* body;
    std::size_t maxBytes;
    const std::atomic<bool>* cancel;
    bool tooLarge = false;
    char message[CURL_ERROR_SIZE] = {};
};

// The value of a response header line ("Name: value\r\n") when it names `name` (any case),
// without the blanks around it; nothing for any other line.
std::optional<std::string_view> CurlHeaderValue(std::string_view line, std::string_view name);

// The functions of libcurl the game calls, from the library opened at run time. The types and
// constants are the header's; the code is the installed library's, checked when opened.
struct CurlLibrary {
    // libcurl's stable interface since 2006; 7.85 brought the protocol lists by name.
    static constexpr const char* LIBRARY = "libcurl.so.4";
    static constexpr unsigned MIN_VERSION = 0x075500;

    // The library, opened and initialised once, by whichever thread asks first (libcurl's
    // initialisation is thread-safe from 7.84); nullptr when it is missing or unusable, with
    // why in `error`, said once in the log too.
    static const CurlLibrary* Get(std::string& error);
    // Opens `library` afresh: for tests, and for Get.
    static std::unique_ptr<CurlLibrary> Open(const char* library, std::string& error);

    CURLcode (*globalInit)(long flags) = nullptr;
    curl_version_info_data* (*versionInfo)(CURLversion) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    // The version the library reports, as "7.88.1".
    std::string version;

    // Sets what every transfer takes: `url` over http or https only, the time limits, no
    // signals (transfers run on workers), the user agent, and `transfer` for the body, the
    // cancel flag and the error text.
    void Prepare(CURL* handle, const char* url, long timeoutMs, long connectTimeoutMs,
                 const char* userAgent, CurlTransfer& transfer) const;
};

}  // namespace vorlix
