// The remote configuration service: documents from files, paths and a server on 127.0.0.1,
// the failures that leave the current values alone, activation, and the value conversions.
#include "platform/services/remote/RemoteConfigService.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "platform/base/Log.h"
#include "platform/services/remote/CurlDocumentSource.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/services/remote/LoopbackServer.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

class RemoteConfigServiceTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(mDir / name, std::ios::binary) << text;
    }
    // A service over `source`, fetched once and activated; what it then holds for "level".
    RemoteValue FetchAndActivate(const std::string& source, double timeout = 5.0) {
        RemoteConfigService service(std::make_unique<CurlDocumentSource>(source, mDir, timeout));
        service.FetchAsync();
        service.WaitIdle();
        mActivated = service.ActivateAsync().get();
        return service.GetValue("level");
    }

    testing::TempFolder mTemp{"remote"};
    const fs::path& mDir = mTemp.path();
    LogCapture mLog;  // before any service: workers log until the service has joined them
    bool mActivated = false;
};

TEST_F(RemoteConfigServiceTest, FetchedValuesWaitForActivation) {
    Write("remote.json", R"({"level": 7, "title": "Spring", "on": true, "gone": null})");
    RemoteConfigService service(
        std::make_unique<CurlDocumentSource>((mDir / "remote.json").string(), mDir));
    service.FetchAsync();
    service.WaitIdle();
    EXPECT_EQ(service.GetValue("level").source(), RemoteValueSource::Static);

    EXPECT_TRUE(service.ActivateAsync().get());
    EXPECT_EQ(service.GetValue("level").source(), RemoteValueSource::Remote);
    EXPECT_EQ(service.GetValue("level").AsLong(), 7);
    EXPECT_EQ(service.GetValue("title").AsString(), "Spring");
    EXPECT_TRUE(service.GetValue("on").AsBool());
    EXPECT_EQ(service.GetValue("gone").source(), RemoteValueSource::Static);
    // Nothing new was fetched since.
    EXPECT_FALSE(service.ActivateAsync().get());
    EXPECT_EQ(service.GetValue("level").AsLong(), 7);
    EXPECT_EQ(service.fetchCount(), 1);
    EXPECT_EQ(service.activationCount(), 2);
}

TEST_F(RemoteConfigServiceTest, InAppDefaultsAnswerUntilAValueIsActivated) {
    RemoteConfigService service(std::make_unique<FixedDocumentSource>(R"({"level": 3})"));
    service.SetDefaults({{"level", "1"}, {"speed", "2.5"}});
    EXPECT_EQ(service.GetValue("level").source(), RemoteValueSource::Default);
    EXPECT_EQ(service.GetValue("level").AsLong(), 1);
    service.FetchAsync();
    service.WaitIdle();
    ASSERT_TRUE(service.ActivateAsync().get());
    EXPECT_EQ(service.GetValue("level").source(), RemoteValueSource::Remote);
    EXPECT_EQ(service.GetValue("level").AsLong(), 3);
    EXPECT_EQ(service.GetValue("speed").source(), RemoteValueSource::Default);
}

// Every way a fetch fails leaves nothing to activate, and the failure is logged.
TEST_F(RemoteConfigServiceTest, FailedFetchesChangeNothing) {
    Write("list.json", "[1, 2, 3]");
    Write("broken.json", "{\"level\": ");
    LoopbackServer failing(LoopbackServer::Status(500, "Internal Server Error"));
    LoopbackServer missing(LoopbackServer::Status(404, "Not Found"));
    LoopbackServer notObject(LoopbackServer::Ok("\"just text\""));
    LoopbackServer toFile(LoopbackServer::Redirect("file://" + (mDir / "list.json").string()));
    ASSERT_TRUE(failing.ready() && missing.ready() && notObject.ready() && toFile.ready());
    const struct {
        std::string source;
        std::string reason;
    } cases[] = {
        {"", "no source is configured"},
        {(mDir / "absent.json").string(), "does not exist"},
        {"file://" + (mDir / "absent.json").string(), "failed"},
        {"list.json", "is not a JSON object"},
        {"broken.json", "is not a JSON object"},
        {"ftp://example.org/config.json", "only http://"},
        {failing.Address(), "HTTP status 500"},
        {missing.Address(), "HTTP status 404"},
        {notObject.Address(), "is not a JSON object"},
        {toFile.Address(), "failed"},
    };
    for (const auto& c : cases) {
        mLog.Clear();
        const RemoteValue value = FetchAndActivate(c.source);
        EXPECT_FALSE(mActivated) << c.source;
        EXPECT_EQ(value.source(), RemoteValueSource::Static) << c.source;
        ASSERT_EQ(mLog.Count(LogLevel::Warning), 1u) << c.source;
        EXPECT_NE(mLog.entries().front().message.find(c.reason), std::string::npos)
            << mLog.entries().front().message;
    }
}

TEST_F(RemoteConfigServiceTest, AServerThatNeverAnswersTimesOut) {
    LoopbackServer silent("");
    ASSERT_TRUE(silent.ready());
    const RemoteValue value = FetchAndActivate(silent.Address(), 0.3);
    EXPECT_FALSE(mActivated);
    EXPECT_EQ(value.source(), RemoteValueSource::Static);
    EXPECT_TRUE(mLog.Count(LogLevel::Warning) == 1 &&
                mLog.entries().front().message.find("timed out") != std::string::npos);
}

TEST_F(RemoteConfigServiceTest, ServedAndRelativeSourcesAreFetched) {
    LoopbackServer server(LoopbackServer::Ok(R"({"level": 12})"));
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(FetchAndActivate(server.Address()).AsLong(), 12);
    EXPECT_EQ(server.requests(), 1);

    // A relative path is read from the data folder, beside the user's config.json.
    fs::create_directories(mDir / "remote");
    Write("remote/values.json", R"({"level": "14"})");
    CurlDocumentSource relative("remote/values.json", mDir);
    EXPECT_EQ(relative.path(), mDir / "remote" / "values.json");
    EXPECT_EQ(FetchAndActivate("remote/values.json").AsLong(), 14);
    EXPECT_EQ(FetchAndActivate("file://" + (mDir / "remote/values.json").string()).AsLong(), 14);
}

// Shutting down mid-fetch cancels it instead of waiting out a long timeout.
TEST_F(RemoteConfigServiceTest, ShutdownDoesNotWaitForAHangingFetch) {
    LoopbackServer silent("");
    ASSERT_TRUE(silent.ready());
    {
        RemoteConfigService service(
            std::make_unique<CurlDocumentSource>(silent.Address(), mDir, 3600.0));
        service.FetchAsync();
        while (silent.requests() == 0) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(mLog.Count(LogLevel::Warning) == 1 &&
                mLog.entries().front().message.find("cancelled") != std::string::npos);
}

TEST(RemoteValueTest, ConvertsTheWayTheServiceDoes) {
    const struct {
        std::string text;
        bool asBool;
        std::int64_t asLong;
        double asDouble;
    } cases[] = {
        {"true", true, 0, 0.0},
        {"TRUE", true, 0, 0.0},
        {"1", true, 1, 1.0},
        {"yes", true, 0, 0.0},
        {"false", false, 0, 0.0},
        {"42", false, 42, 42.0},
        {"-3.9", false, -3, -3.9},
        {" 7 ", false, 7, 7.0},
        {"1e3", false, 1000, 1000.0},
        {"abc", false, 0, 0.0},
        {"", false, 0, 0.0},
        {"nan", false, 0, 0.0},
        {"1e400", false, 0, 0.0},
        {"0x10", false, 0, 0.0},
        {"9223372036854775807", false, std::numeric_limits<std::int64_t>::max(),
         9.2233720368547758e18},
    };
    for (const auto& c : cases) {
        const RemoteValue value(RemoteValueSource::Remote, c.text);
        EXPECT_EQ(value.AsBool(), c.asBool) << c.text;
        EXPECT_EQ(value.AsLong(), c.asLong) << c.text;
        EXPECT_DOUBLE_EQ(value.AsDouble(), c.asDouble) << c.text;
        EXPECT_EQ(value.AsString(), c.text);
    }
}

TEST(RemoteValueTest, DocumentsKeepStringsAndWriteOtherValuesAsJson) {
    const auto values =
        RemoteConfigService::ParseDocument(R"({"s": "a b", "n": 2.5, "b": false, "o": {"x": 1}})");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at("s"), "a b");
    EXPECT_EQ(values->at("n"), "2.5");
    EXPECT_EQ(values->at("b"), "false");
    EXPECT_EQ(values->at("o"), R"({"x":1})");
    for (const char* bad : {"", "[]", "3", "\"text\"", "null", "{"}) {
        EXPECT_FALSE(RemoteConfigService::ParseDocument(bad)) << bad;
    }
}

}  // namespace
}  // namespace vorlix
