// The remote configuration service: documents from files, paths and a server on 127.0.0.1,
// the failures that leave the current values alone, activation, and the value conversions.
#include "platform/services/remote/RemoteConfigService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

    // A warning holding `part` was logged (the workers are quiet).
    bool Warned(const std::string& part) const {
        for (const LogCapture::Entry& entry : mLog.entries()) {
            if (entry.level == LogLevel::Warning && entry.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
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

// No source at all is how most sessions run: every win asks for a fetch, and none of them
// may read as a failure.
TEST_F(RemoteConfigServiceTest, NoSourceIsSaidOnceAndNeverWarned) {
    RemoteConfigService service(std::make_unique<CurlDocumentSource>("", mDir));
    for (int fetch = 0; fetch < 3; ++fetch) {
        service.FetchAsync();
        service.WaitIdle();
    }
    EXPECT_FALSE(service.ActivateAsync().get());
    EXPECT_EQ(mLog.Count(LogLevel::Warning), 0u);
    ASSERT_EQ(mLog.Count(LogLevel::Info), 1u);
    EXPECT_NE(mLog.entries().front().message.find("no source is configured"), std::string::npos);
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

// Nested tens of thousands deep, the values overflowed the worker's stack when written out:
// any server could crash every client.
TEST_F(RemoteConfigServiceTest, ADocumentNestedTooDeepIsRefused) {
    Write("deep.json", "{\"a\":" + std::string(60000, '[') + std::string(60000, ']') + "}");
    const RemoteValue value = FetchAndActivate("deep.json");
    EXPECT_FALSE(mActivated);
    EXPECT_EQ(value.source(), RemoteValueSource::Static);
    ASSERT_EQ(mLog.Count(LogLevel::Warning), 1u);
    EXPECT_NE(mLog.entries().front().message.find("nested deeper than"), std::string::npos)
        << mLog.entries().front().message;
    // As deep as a real document may go, it is read.
    Write("fine.json",
          "{\"level\": 5, \"a\": " + std::string(40, '[') + std::string(40, ']') + "}");
    EXPECT_EQ(FetchAndActivate("fine.json").AsLong(), 5);
}

// A pipe named by a path or a file:// address is refused at once: reading it would wait for a
// writer for ever, and the exit with it.
TEST_F(RemoteConfigServiceTest, APipeIsRefusedWhateverNamesIt) {
    const fs::path pipe = mDir / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& source :
         {pipe.string(), "file://" + pipe.string(), "file://localhost" + pipe.string(),
          "file://" + (mDir / "pipe%2Ejson").string()}) {
        mLog.Clear();
        auto fetch = std::async(std::launch::async, [&] { return FetchAndActivate(source); });
        const bool finished = fetch.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!finished) {
            // A writer that goes at once lets the waiting read end.
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
            fetch.wait();
        }
        ASSERT_TRUE(finished) << source;
        EXPECT_EQ(fetch.get().source(), RemoteValueSource::Static);
        EXPECT_TRUE(Warned("is not a regular file")) << source;
    }
    // Another machine's file is not this one's.
    mLog.Clear();
    FetchAndActivate("file://example.org" + pipe.string());
    EXPECT_TRUE(Warned("names a file on this machine"));
}

// A source that ignores the cancel (a call that never returns) holds the exit up for at most
// the worker's wait; it finishes later on state of its own.
TEST_F(RemoteConfigServiceTest, TheExitDoesNotWaitLongForAStuckSource) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
    };
    class StuckSource final : public BlockingDocumentSource {
    public:
        explicit StuckSource(std::shared_ptr<Gate> gate) : mGate(std::move(gate)) {}
        bool Fetch(const std::atomic<bool>&, std::string& body, std::string&) override {
            std::unique_lock<std::mutex> lock(mGate->mutex);
            mGate->entered = true;
            mGate->changed.notify_all();
            mGate->changed.wait(lock, [this] { return mGate->open; });
            body = "{}";
            return true;
        }
        std::string Describe() const override { return "a stuck source"; }

    private:
        std::shared_ptr<Gate> mGate;
    };
    const auto gate = std::make_shared<Gate>();
    auto service = std::make_unique<RemoteConfigService>(std::make_unique<StuckSource>(gate));
    service->FetchAsync();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->entered; });
    }
    auto exit = std::async(std::launch::async, [&service] { service.reset(); });
    const bool finished = exit.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    exit.wait();
    EXPECT_TRUE(finished) << "the exit waited for the stuck fetch";
    // The thread left behind ends once its call returns (and then the log is quiet).
    for (int i = 0; i < 2000 && WorkerThread::abandonedCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(WorkerThread::abandonedCount(), 0);
    EXPECT_TRUE(Warned("did not finish within"));
}

// The page's source answers after its fetch has returned, from the browser's event loop: the
// service takes the answer whenever it comes, and drops it once the service has gone.
TEST_F(RemoteConfigServiceTest, AnAnswerThatComesLaterIsTakenOrDropped) {
    struct Mailbox {
        std::mutex mutex;
        std::vector<RemoteDocumentSource::Done> waiting;

        std::size_t size() {
            const std::lock_guard<std::mutex> lock(mutex);
            return waiting.size();
        }
        RemoteDocumentSource::Done Take() {
            const std::lock_guard<std::mutex> lock(mutex);
            RemoteDocumentSource::Done done = std::move(waiting.front());
            waiting.erase(waiting.begin());
            return done;
        }
    };
    class LaterSource final : public RemoteDocumentSource {
    public:
        explicit LaterSource(std::shared_ptr<Mailbox> mailbox) : mMailbox(std::move(mailbox)) {}
        void Start(const std::atomic<bool>&, Done done) override {
            const std::lock_guard<std::mutex> lock(mMailbox->mutex);
            mMailbox->waiting.push_back(std::move(done));
        }
        std::string Describe() const override { return "a later source"; }

    private:
        std::shared_ptr<Mailbox> mMailbox;
    };
    const auto mailbox = std::make_shared<Mailbox>();
    auto service = std::make_unique<RemoteConfigService>(std::make_unique<LaterSource>(mailbox));
    service->SetDefaults({{"level", "1"}});

    service->FetchAsync();
    service->WaitIdle();
    ASSERT_EQ(mailbox->size(), 1u);
    EXPECT_FALSE(service->ActivateAsync().get()) << "nothing has come back yet";
    mailbox->Take()(FetchedDocument{true, R"({"level": 9})", ""});
    ASSERT_TRUE(service->ActivateAsync().get());
    EXPECT_EQ(service->GetValue("level").AsLong(), 9);
    EXPECT_EQ(service->fetchSuccessCount(), 1);

    service->FetchAsync();
    service->WaitIdle();
    ASSERT_EQ(mailbox->size(), 1u);
    mailbox->Take()(FetchedDocument{false, "", "no answer within 10 s"});
    EXPECT_FALSE(service->ActivateAsync().get());
    EXPECT_EQ(service->GetValue("level").AsLong(), 9);
    EXPECT_TRUE(Warned("no answer within 10 s"));

    mLog.Clear();
    service->FetchAsync();
    service->WaitIdle();
    ASSERT_EQ(mailbox->size(), 1u);
    RemoteDocumentSource::Done late = mailbox->Take();
    service.reset();
    late(FetchedDocument{true, R"({"level": 10})", ""});
    EXPECT_TRUE(mLog.entries().empty());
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
