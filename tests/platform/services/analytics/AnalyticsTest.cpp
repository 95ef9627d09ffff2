// The desktop analytics: one typed JSON line per event in each service's file, appended and
// never rewritten, whole or not at all; attribution off without a token; the secret kept out.
#include "platform/services/analytics/FileAnalytics.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/services/analytics/RecordedAnalytics.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own. The data folder below it is only named here, not
// made, so a test can fill it beforehand, put a file in its place or leave it to FileAnalytics.
class FileAnalyticsTest : public ::testing::Test {
protected:
    // Opens the file afresh through its own stream, so it sees what has reached the file and not
    // what the analytics still holds. A missing file gives an empty list.
    std::vector<std::string> Lines(const char* file) const {
        std::ifstream in(mDir / FileAnalytics::FOLDER / file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Unlike Lines, this keeps the line ends, so a comparison also shows a piece of a line left at
    // the end.
    std::string Text(const char* file) const {
        std::ifstream in(mDir / FileAnalytics::FOLDER / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempFolder mTemp{"analytics"};
    // Built from mTemp, so it must stay declared after it.
    fs::path mDir = mTemp / "data";
    LogCapture mLog;
};

TEST_F(FileAnalyticsTest, EachServiceAppendsTypedLinesToItsFile) {
    fs::create_directories(mDir / FileAnalytics::FOLDER);
    // The unnamed stream closes at the end of this statement, so the line is in the file before
    // FileAnalytics opens it. It must still be there at the end.
    std::ofstream(mDir / FileAnalytics::FOLDER / "engine.jsonl") << "{\"earlier\":1}\n";
    {
        // The block ends this object before the second run opens the same files.
        FileAnalytics analytics(mDir);
        analytics.EngineEvent("gameflow.levelCompleted", {{"value1", std::int64_t{12}}});
        analytics.EngineEvent("gameflow.appLoaded");
        analytics.LogEvent("Privacy_Accepted",
                           {{"Accepted", std::string("True")}, {"Score", 3.5}, {"On", true}});
        AttributionSettings settings;
        settings.appToken = "abcdef123456";
        analytics.StartAttribution(std::move(settings));
        analytics.TrackAttribution("q29zrr", {{"url", std::string("vorlix://level/3")}});
    }
    // A second run appends after the first.
    FileAnalytics(mDir).EngineEvent("gameflow.appLoaded");

    const auto engine = Lines("engine.jsonl");
    // One line from before, two from the first run and one from the second.
    ASSERT_EQ(engine.size(), 4u);
    EXPECT_EQ(engine[0], "{\"earlier\":1}");
    const auto completed = nlohmann::json::parse(engine[1]);
    EXPECT_EQ(completed["event"], "gameflow.levelCompleted");
    // The type is checked apart from the value, because the JSON library holds 12 and 12.0 to be
    // equal.
    EXPECT_TRUE(completed["params"]["value1"].is_number_integer());
    EXPECT_EQ(completed["params"]["value1"], 12);
    // ISO 8601 in UTC with milliseconds.
    EXPECT_EQ(completed["time"].get<std::string>().size(), 24u);
    EXPECT_EQ(completed["time"].get<std::string>().back(), 'Z');
    // The time differs from run to run, so the raw text is compared from the event on. An event
    // without parameters still has an empty object.
    EXPECT_EQ(engine[2].substr(engine[2].find("\"event\"")),
              "\"event\":\"gameflow.appLoaded\",\"params\":{}}");

    // This line is searched as text: nlohmann::json sorts an object's keys, so parsing it would
    // lose the order being checked.
    const auto events = Lines("events.jsonl");
    ASSERT_EQ(events.size(), 1u);
    // Parameters keep their order and their types.
    EXPECT_NE(events[0].find("\"params\":{\"Accepted\":\"True\",\"Score\":3.5,\"On\":true}"),
              std::string::npos)
        << events[0];
    const auto attribution = Lines("attribution.jsonl");
    ASSERT_EQ(attribution.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(attribution[0])["event"], "q29zrr");
}

// Deleting removes every file, open or not; the next event starts a new one.
TEST_F(FileAnalyticsTest, DeletingTheRecordsRemovesTheFilesAndLaterEventsStartAfresh) {
    FileAnalytics analytics(mDir);
    analytics.EngineEvent("first");
    analytics.LogEvent("second");
    analytics.DeleteRecorded();
    for (const char* file : {"engine.jsonl", "events.jsonl", "attribution.jsonl"}) {
        EXPECT_FALSE(fs::exists(mDir / FileAnalytics::FOLDER / file)) << file;
    }
    // An unlinked file that is still open goes on taking writes, but nothing can find them by
    // name. If the old descriptor were kept, this event would be lost.
    analytics.EngineEvent("third");
    ASSERT_EQ(Lines("engine.jsonl").size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(Lines("engine.jsonl")[0])["event"], "third");
    EXPECT_EQ(mLog.Count(LogLevel::Error), 0u);
}

// A line that only fits in part (here: the file size limit) is taken back whole.
TEST_F(FileAnalyticsTest, ALineIsWrittenWholeOrNotAtAll) {
    FileAnalytics analytics(mDir);
    analytics.EngineEvent("first");
    const std::string before = Text("engine.jsonl");

    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    rlimit small = saved;
    // Room for the start of the next line but not for all of it. The line of "first" takes 64
    // bytes, so the limit is 84 and the next write can place only 20.
    small.rlim_cur = before.size() + 20;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit and the signal's handling belong to the whole process, so both are put back before
    // anything is checked.
    analytics.EngineEvent("a.long.event.name.that.does.not.fit", {{"value1", std::int64_t{1}}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    // The whole text is compared because a count of lines would miss a leftover piece: the next
    // event would simply be joined to it.
    EXPECT_EQ(Text("engine.jsonl"), before);
    EXPECT_EQ(mLog.Count(LogLevel::Error), 1u);
    // It works again afterwards.
    analytics.EngineEvent("third");
    EXPECT_EQ(Lines("engine.jsonl").size(), 2u);
}

TEST_F(FileAnalyticsTest, AFolderThatCannotBeMadeLosesEventsWithOneError) {
    // A regular file where the folder should be makes creating the folder fail, whatever rights
    // the test runs with.
    std::ofstream(mDir) << "not a folder";
    FileAnalytics analytics(mDir);
    analytics.EngineEvent("a");
    analytics.EngineEvent("b");
    EXPECT_EQ(mLog.Count(LogLevel::Error), 1u);
}

// A pipe in a file's place is refused at once, read or not: an open that waits would freeze the
// frame until someone reads it.
TEST_F(FileAnalyticsTest, APipeInAFilesPlaceIsRefusedWithoutWaiting) {
    const fs::path folder = mDir / FileAnalytics::FOLDER;
    fs::create_directories(folder);
    for (const char* name : {"engine.jsonl", "events.jsonl"}) {
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
    }
    // A read-only open with O_NONBLOCK succeeds without a writer. Now events.jsonl has a reader
    // and engine.jsonl has none, which matters because a non-blocking open for writing fails on a
    // pipe without a reader but succeeds on one with a reader.
    const int reader = ::open((folder / "events.jsonl").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Runs on another thread, so that a blocked open shows up as a timeout below and does not hang
    // the test here.
    auto writes = std::async(std::launch::async, [this] {
        FileAnalytics analytics(mDir);
        analytics.EngineEvent("gameflow.appLoaded");
        analytics.EngineEvent("gameflow.levelLoaded");
        analytics.LogEvent("Privacy_Accepted", {});
    });
    const bool finished = writes.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The future of std::async waits for its task when destroyed, so a thread still stuck in the
    // open would keep the test from ever returning.
    if (!finished) {
        // Lets the waiting open go, so that the test ends.
        const int release = ::open((folder / "engine.jsonl").c_str(), O_RDONLY | O_NONBLOCK);
        // The read end stays open until the thread is done; writing to a pipe without readers
        // would raise SIGPIPE.
        writes.wait();
        ::close(release);
    }
    ::close(reader);
    EXPECT_TRUE(finished) << "a pipe held up the analytics";
    ASSERT_EQ(mLog.Count(LogLevel::Error), 2u);  // once for each file
    for (const LogCapture::Entry& entry : mLog.entries()) {
        EXPECT_NE(entry.message.find("is not a regular file"), std::string::npos) << entry.message;
    }
}

TEST(AttributionTest, WithoutATokenItSaysOnceThatItIsOffAndDropsItsEvents) {
    LogCapture log;
    RecordedAnalytics analytics;
    // Tracked before StartAttribution, which gives the first log entry. The start without a token
    // gives the second, and the two events after it add none.
    analytics.TrackAttribution("q29zrr", {});
    analytics.StartAttribution(AttributionSettings{});
    analytics.TrackAttribution("q29zrr", {});
    analytics.TrackAttribution("e7xtuk", {});
    EXPECT_FALSE(analytics.attributionOn());
    EXPECT_TRUE(analytics.Records(AnalyticsChannel::Attribution).empty());
    EXPECT_EQ(log.entries().size(), 2u);  // never started, then off: each said once
    EXPECT_TRUE(log.Contains(
        LogLevel::Info, "Attribution is off: no app token is configured; its events are dropped"));
}

TEST(AttributionTest, TheSecretIsNeverLoggedOrWritten) {
    const testing::TempFolder dir("secret");
    LogCapture log;
    {
        FileAnalytics analytics(dir.path());
        AttributionSettings settings;
        settings.appToken = "abcdef123456";
        settings.verboseLogging = true;
        // Five numbers separated by commas, with spaces allowed after them. The larger ones exceed
        // 2147483647, so they need unsigned 32-bit fields.
        settings.appSecret =
            AttributionSecret::Parse("7, 3141592653, 2718281828, 1618033988, 1414213562");
        ASSERT_TRUE(settings.appSecret);
        // Index 1 holds the third number of the text.
        EXPECT_EQ(settings.appSecret->info[1], 2718281828u);
        analytics.StartAttribution(std::move(settings));
        analytics.TrackAttribution("q29zrr", {{"k", std::string("v")}});
    }
    std::ifstream in(dir / FileAnalytics::FOLDER / "attribution.jsonl");
    std::stringstream written;
    written << in.rdbuf();
    // In an empty file the searches below would find nothing and prove nothing.
    ASSERT_FALSE(written.str().empty());
    // The leading 7 is left out, as a single digit can turn up by chance, for instance in a time.
    for (const char* part : {"3141592653", "2718281828", "1618033988", "1414213562"}) {
        EXPECT_EQ(written.str().find(part), std::string::npos);
        for (const auto& entry : log.entries()) {
            EXPECT_EQ(entry.message.find(part), std::string::npos) << entry.message;
        }
    }

    // In turn: nothing, too few numbers, too many, a letter, an empty place, and a number beyond
    // 32 bits.
    for (const char* bad :
         {"", "1,2,3,4", "1,2,3,4,5,6", "a,2,3,4,5", "1,2,,4,5", "1,2,3,4,99999999999"}) {
        EXPECT_FALSE(AttributionSecret::Parse(bad)) << bad;
    }
}

TEST(AttributionTest, CallbacksArriveAtTheStartOfALaterFrame) {
    RecordedAnalytics analytics;
    std::vector<std::string> links;
    AttributionSettings settings;
    settings.appToken = "abcdef123456";
    settings.onDeferredDeepLink = [&](const std::string& link) { links.push_back(link); };
    analytics.StartAttribution(std::move(settings));
    // This only stores the link; the callback runs in OnFrameBegin, so the list is still empty on
    // the next line.
    analytics.DeliverDeferredDeepLink("vorlix://level/9");
    EXPECT_TRUE(links.empty());
    Engine engine;
    analytics.OnFrameBegin(engine);
    EXPECT_EQ(links, std::vector<std::string>{"vorlix://level/9"});
}

}  // namespace
}  // namespace vorlix
