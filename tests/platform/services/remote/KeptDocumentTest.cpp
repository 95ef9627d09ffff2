// The kept side of a conditional fetch, which the desktop's source and the page's share: what
// is asked about, what a 304 reads, what a new document leaves kept.
#include "platform/services/remote/KeptDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/Log.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

constexpr const char* ADDRESS = "http://127.0.0.1:9/v1/config";
constexpr const char* DOCUMENT = R"({"hintPrice": 3})";

class KeptDocumentTest : public ::testing::Test {
protected:
    void Keep(const std::string& text) const {
        std::ofstream(mKept.file(), std::ios::binary) << text;
    }

    testing::TempFolder mTemp{"kept"};
    KeptDocument mKept{mTemp.path()};
    LogCapture mLog;
};

TEST_F(KeptDocumentTest, ANewDocumentIsKeptAndAnsweredByTheNext304) {
    EXPECT_FALSE(mKept.Begin(ADDRESS));
    std::string body = DOCUMENT;
    std::string error;
    ASSERT_TRUE(mKept.Finish(ADDRESS, std::nullopt, false, "\"v1\"", body, error));
    EXPECT_EQ(body, DOCUMENT);

    std::optional<KeptDocument::Entry> asked = mKept.Begin(ADDRESS);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->etag, "\"v1\"");
    body.clear();
    ASSERT_TRUE(mKept.Finish(ADDRESS, std::move(asked), true, "", body, error));
    EXPECT_EQ(body, DOCUMENT);
    EXPECT_EQ(mLog.Count(LogLevel::Warning), 0u);
    // Another source's document is not this one's to ask about.
    EXPECT_FALSE(mKept.Begin("http://127.0.0.1:9/other"));
    EXPECT_TRUE(fs::exists(mKept.file()));
}

// A 304 is only as good as what was kept: with nothing, the fetch fails rather than answering
// with an empty document.
TEST_F(KeptDocumentTest, A304WithNothingKeptFails) {
    std::string body = "left over";
    std::string error;
    EXPECT_FALSE(mKept.Finish(ADDRESS, std::nullopt, true, "", body, error));
    EXPECT_TRUE(body.empty());
    EXPECT_NE(error.find("304"), std::string::npos) << error;
}

// What cannot be sent back as a tag, or stand in for the server's document, is not kept.
TEST_F(KeptDocumentTest, UnusableTagsAndDocumentsAreNotKept) {
    const struct {
        const char* etag;
        const char* body;
    } cases[] = {
        {"", DOCUMENT},       {"\"with space\"", DOCUMENT}, {"\"v\"\r\nX-Injected: 1", DOCUMENT},
        {"\"v2\"", "[1, 2]"}, {"\"v2\"", "{\"cut"},
    };
    for (const auto& c : cases) {
        std::string body = DOCUMENT;
        std::string error;
        ASSERT_TRUE(mKept.Finish(ADDRESS, std::nullopt, false, "\"v1\"", body, error));
        body = c.body;
        EXPECT_TRUE(mKept.Finish(ADDRESS, std::nullopt, false, c.etag, body, error)) << c.etag;
        EXPECT_FALSE(fs::exists(mKept.file())) << c.etag << " " << c.body;
    }
}

// A damaged file is said once and forgotten: the next fetch is whole, and quiet.
TEST_F(KeptDocumentTest, ADamagedFileIsForgotten) {
    for (const char* damaged :
         {R"({"address": "cut off)", R"({"address": 3})",
          R"({"address": "http://127.0.0.1:9/v1/config", "etag": "\"v1\"", "body": "[]"})"}) {
        mLog.Clear();
        Keep(damaged);
        EXPECT_FALSE(mKept.Begin(ADDRESS)) << damaged;
        EXPECT_EQ(mLog.Count(LogLevel::Warning), 1u) << damaged;
        EXPECT_FALSE(fs::exists(mKept.file())) << damaged;
        EXPECT_FALSE(mKept.Begin(ADDRESS));
        EXPECT_EQ(mLog.Count(LogLevel::Warning), 1u) << damaged;
    }
}

TEST(KeptDocumentWithoutAFolderTest, KeepsNothing) {
    const KeptDocument kept{fs::path()};
    std::string body = DOCUMENT;
    std::string error;
    EXPECT_TRUE(kept.Finish(ADDRESS, std::nullopt, false, "\"v1\"", body, error));
    EXPECT_FALSE(kept.Begin(ADDRESS));
    EXPECT_FALSE(fs::exists(KeptDocument::FILE_NAME));
}

}  // namespace
}  // namespace vorlix
