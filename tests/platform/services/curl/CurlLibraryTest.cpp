// libcurl opened at run time: the installed one checked and usable, a missing or wrong one
// refused with its reason, and a session that fetches no address never opening it.
#include "platform/services/curl/CurlLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/SharedLibrary.h"
#include "platform/services/remote/CurlDocumentSource.h"

namespace vorlix {
namespace {

bool CurlIsLoaded() {
    return SharedLibrary::IsLoaded(CurlLibrary::LIBRARY);
}

TEST(CurlLibraryTest, OpensTheInstalledLibraryOnceAndItTransfers) {
    std::string error;
    const CurlLibrary* curl = CurlLibrary::Get(error);
    ASSERT_NE(curl, nullptr) << error;
    EXPECT_EQ(CurlLibrary::Get(error), curl);
    EXPECT_GE(curl->versionInfo(CURLVERSION_NOW)->version_num, CurlLibrary::MIN_VERSION);
    EXPECT_FALSE(curl->version.empty());

    CURL* handle = curl->easyInit();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl->easySetopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    EXPECT_EQ(curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"), CURLE_OK);
    EXPECT_EQ(curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 2000L), CURLE_OK);
    // Nothing listens on port 1: the library's own error comes back.
    EXPECT_EQ(curl->easyPerform(handle), CURLE_COULDNT_CONNECT);
    EXPECT_STRNE(curl->easyStrerror(CURLE_COULDNT_CONNECT), "");
    curl->easyCleanup(handle);
}

TEST(CurlLibraryTest, RefusesAMissingOrWrongLibraryWithItsReason) {
    struct Case {
        const char* library;
        const char* reason;
    };
    for (const Case& test : {Case{"libvorlix-no-such-curl.so.4", "cannot be opened"},
                             Case{"libm.so.6", "has no curl_global_init"}}) {
        SCOPED_TRACE(test.library);
        std::string error;
        EXPECT_EQ(CurlLibrary::Open(test.library, error), nullptr);
        EXPECT_NE(error.find(test.library), std::string::npos) << error;
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
}

TEST(CurlLibraryTest, AHeaderLineGivesItsValueOnlyForItsName) {
    const struct {
        const char* line;
        const char* name;
        std::optional<std::string_view> value;
    } cases[] = {
        {"ETag: \"v7\"\r\n", "ETag", "\"v7\""},
        {"etag:\t\"v7\" \r\n", "ETag", "\"v7\""},
        {"Retry-After: 2\r\n", "retry-after", "2"},
        {"ETag:\r\n", "ETag", ""},
        {"ETags: x\r\n", "ETag", std::nullopt},
        {"Tag: x\r\n", "ETag", std::nullopt},
        {"ETag", "ETag", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurlHeaderValue(c.line, c.name), c.value) << c.line;
    }
}

// Under CTest each test runs in a process of its own, so nothing else has opened libcurl here;
// a run of the whole program (the thread-checking build's) has opened it in earlier tests.
TEST(CurlLibraryTest, OnlyAFetchFromAnAddressOpensTheLibrary) {
    if (testing::UnitTest::GetInstance()->test_to_run_count() > 1 && CurlIsLoaded()) {
        GTEST_SKIP() << "libcurl was opened by an earlier test in this process";
    }
    ASSERT_FALSE(CurlIsLoaded()) << "the test program links libcurl itself";
    const std::atomic<bool> cancel{false};
    std::string body;
    std::string error;
    for (const char* source : {"", "remote.json", "file:///tmp/no-such-remote.json"}) {
        CurlDocumentSource(source, "/tmp").Fetch(cancel, body, error);
    }
    CurlDocumentSource address("http://127.0.0.1:1/remote.json", "/tmp", 2.0);
    EXPECT_FALSE(CurlIsLoaded());
    EXPECT_FALSE(address.Fetch(cancel, body, error));
    EXPECT_TRUE(CurlIsLoaded());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorlix
