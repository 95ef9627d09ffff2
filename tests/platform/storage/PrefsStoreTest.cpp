// The persisted preferences: round trips through the file, damaged files, interrupted writes.
#include "platform/storage/PrefsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Works in a folder named after the process and the test, so tests running side by side keep
// apart. The folder is only cleared, not created: the store makes it when it needs to, and a test
// that plants something there first creates it itself.
class PrefsStoreTest : public ::testing::Test {
protected:
    PrefsStoreTest()
        : mDir(fs::temp_directory_path() /
               ("vorlix-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(mDir);
    }
    ~PrefsStoreTest() override { fs::remove_all(mDir); }

    fs::path File() const { return mDir / PrefsStore::FILE_NAME; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        // A missing or empty file comes out as an empty string, with no error raised.
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& text) const {
        fs::create_directories(mDir);
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // a store opens it.
        std::ofstream(File(), std::ios::binary) << text;
    }
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> names;
        // Throws when the folder does not exist, so call this only once a store or the test has
        // created it.
        for (const auto& entry : fs::directory_iterator(mDir)) {
            const std::string name = entry.path().filename().string();
            // With a start position of 0, rfind can match only at the front, which makes this a
            // prefix test.
            if (name.rfind(prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    static bool Mentions(const LogCapture& log, const std::string& part) {
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path mDir;
};

TEST_F(PrefsStoreTest, ValuesSurviveARestartInAReadableFlatFile) {
    // Both ends of the 32-bit range, to show that neither is clipped or changed on its way through
    // JSON.
    constexpr std::int32_t LOW = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t HIGH = std::numeric_limits<std::int32_t>::max();
    {
        PrefsStore store(mDir);
        EXPECT_TRUE(store.persistent());
        store.SetInt("currentLevel", 5);
        store.SetInt("low", LOW);
        store.SetInt("high", HIGH);
        store.SetString("Language", "fr");
        store.SetString("name", "Zo\u00eb \u20ac \"quoted\"");
        store.SetInt("ads-consent", 1);
        store.DeleteKey("ads-consent");
        // Written at once, without a flush.
        const nlohmann::json json = nlohmann::json::parse(Read(File()));
        // Compares parsed documents, so key order and spacing do not matter, but a leftover
        // "ads-consent" or any other extra key would fail.
        EXPECT_EQ(json, nlohmann::json({{"currentLevel", 5},
                                        {"low", LOW},
                                        {"high", HIGH},
                                        {"Language", "fr"},
                                        {"name", "Zo\u00eb \u20ac \"quoted\""}}));
    }
    PrefsStore again(mDir);
    EXPECT_EQ(again.GetInt("currentLevel", 1), 5);
    EXPECT_EQ(again.GetInt("low"), LOW);
    EXPECT_EQ(again.GetInt("high"), HIGH);
    EXPECT_EQ(again.GetString("Language"), "fr");
    EXPECT_EQ(again.GetString("name"), "Zo\u00eb \u20ac \"quoted\"");
    EXPECT_FALSE(again.HasKey("ads-consent"));
    EXPECT_EQ(again.GetInt("savedLevel"), 0);
    EXPECT_EQ(again.GetInt("savedLevel", 1), 1);
    EXPECT_EQ(again.GetString("missing", "none"), "none");
    // The dot at the end of the prefix leaves prefs.json itself out and matches both temporary and
    // set-aside files.
    EXPECT_TRUE(FilesStartingWith("prefs.json.").empty()) << "no temporary file is left";
}

TEST_F(PrefsStoreTest, AKeyHoldsOneTypeAtATime) {
    PrefsStore store(mDir);
    store.SetString("key", "7");
    EXPECT_TRUE(store.HasKey("key"));
    EXPECT_EQ(store.GetInt("key", 1), 1) << "a string is not read as an integer";
    // Setting an integer replaces the string under the same key, so GetString then falls back to
    // its default.
    store.SetInt("key", 7);
    EXPECT_EQ(store.GetString("key", "x"), "x");
    EXPECT_EQ(store.GetInt("key"), 7);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("key"));

    // A string that is not UTF-8 does not hold back the other values.
    LogCapture log;
    store.SetInt("level", 3);
    store.SetString("broken", "\xff\xfe");
    // A second store sees only what reached the disk. The bytes FF FE cannot occur in UTF-8, yet
    // neither writing them nor loading the file again may log an error.
    EXPECT_EQ(PrefsStore(mDir).GetInt("level"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(PrefsStoreTest, ADamagedFileIsMovedAsideAndTheStoreStartsFromDefaults) {
    // Nested far beyond any file of ours: walking it would overflow the stack.
    const std::string deep =
        "{\"currentLevel\": 4, \"x\": " + std::string(60000, '[') + std::string(60000, ']') + "}";
    const std::string damaged[] = {
        "",                                     // empty
        "{\"currentLevel\": 4",                 // cut short
        "not json at all",                      //
        "[1, 2, 3]",                            // not an object
        "{\"a\": 1,, \"b\": 2}",                //
        "{\"a\": \"x\"} \xff",                  // not UTF-8 outside any value
        "{\"currentLevel\": 4, \"x\": 1e999}",  // a number beyond any double
        deep,
    };
    for (const std::string& text : damaged) {
        // Shortened because the deepest case is over 120,000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        fs::remove_all(mDir);
        WriteFile(text);
        // Made before the store, because the error is logged while the store's constructor loads
        // the file.
        LogCapture log;
        PrefsStore store(mDir);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(store.entries().empty());
        EXPECT_EQ(store.GetInt("currentLevel", 1), 1);
        EXPECT_FALSE(fs::exists(File()));
        const std::vector<std::string> aside = FilesStartingWith("prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Read(mDir / aside[0]), text) << "nothing is thrown away";

        // The store stays usable: this write makes a new, sound file, so opening it again sets
        // nothing further aside and the count stays at 1.
        store.SetInt("currentLevel", 2);
        EXPECT_EQ(PrefsStore(mDir).GetInt("currentLevel"), 2);
        EXPECT_EQ(FilesStartingWith("prefs.json.corrupt-").size(), 1u);
    }
}

TEST_F(PrefsStoreTest, AValueTheStoreCannotHoldIsDroppedAloneAndTheFileKeptAside) {
    // Each is valid JSON in form but neither a string in UTF-8 nor a 32-bit integer. 1e3 is
    // dropped although it equals 1000, being written as a floating-point number; -2147483649 is
    // one below the smallest value. The last literal is split because the b would otherwise be
    // read as part of the hex escape \xaf.
    const char* const odd[] = {
        "{\"b\": 1}",
        "true",
        "null",
        "37.5",
        "1e3",
        "1099511627776",
        "18446744073709551615",
        "-2147483649",
        "[1]",
        "\"\xff\xfe\"",
        "\"a\xc0\xaf"
        "b\"",
    };
    for (const char* value : odd) {
        SCOPED_TRACE(value);
        fs::remove_all(mDir);
        // Begins with a UTF-8 byte order mark, which must not count as damage. The odd value sits
        // between good ones, so keys before and after it are both seen to survive.
        const std::string text = std::string("\xef\xbb\xbf{\"currentLevel\": 37, \"odd\": ") +
                                 value + ", \"savedLevel\": 40, \"name\": \"caf\xc3\xa9\"}";
        WriteFile(text);
        LogCapture log;
        {
            PrefsStore store(mDir);
            EXPECT_TRUE(store.persistent());
            EXPECT_EQ(store.GetInt("currentLevel"), 37);
            EXPECT_EQ(store.GetInt("savedLevel"), 40);
            EXPECT_EQ(store.GetString("name"), "caf\xc3\xa9");
            EXPECT_FALSE(store.HasKey("odd"));
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 2u);  // the key dropped, where the file is kept
        EXPECT_TRUE(Mentions(log, "dropped 'odd'"));
        const std::vector<std::string> aside = FilesStartingWith("prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Read(mDir / aside[0]), text) << "nothing is thrown away";
        const PrefsStore again(mDir);
        EXPECT_EQ(again.GetInt("currentLevel"), 37);
        // currentLevel, savedLevel and name, and nothing else.
        EXPECT_EQ(again.entries().size(), 3u);
    }
}

TEST_F(PrefsStoreTest, APipeAtThePathIsRefusedWithoutBlocking) {
    fs::create_directories(mDir);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a store
    // that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);
    LogCapture log;
    PrefsStore store(mDir);
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Mentions(log, "not a regular file"));
    store.SetInt("currentLevel", 3);
    // The store is not persistent, so SetInt changes memory only; a rename over the path would
    // have turned the pipe into a regular file.
    EXPECT_EQ(fs::status(File()).type(), fs::file_type::fifo);
}

TEST_F(PrefsStoreTest, AWriteErrorIsLoggedWhenItStartsAndWhenItClears) {
    // Opened while the path is still free, so the store is persistent and the failures below come
    // from writing, not from loading.
    PrefsStore store(mDir);
    // Nothing can be renamed over a folder that holds something.
    const fs::path blocker = File();
    fs::create_directories(blocker / "inside");
    LogCapture log;
    // Four writes and then a flush fail in a row, but only the first failure is logged.
    for (std::int32_t level = 2; level < 6; ++level) {
        store.SetInt("currentLevel", level);
    }
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(FilesStartingWith("prefs.json.").empty()) << "no temporary file is left";
    fs::remove_all(blocker);
    // The first write to succeed ends the run of failures: it adds one Info line, and the error
    // count stays where it was.
    store.SetInt("currentLevel", 6);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Count(LogLevel::Info), 1u);
    EXPECT_EQ(PrefsStore(mDir).GetInt("currentLevel"), 6);
}

TEST_F(PrefsStoreTest, AnUnusableFolderOrFileKeepsValuesInMemoryAndTouchesNothing) {
    {
        // The folder is a file.
        std::ofstream(mDir) << "x";
        LogCapture log;
        PrefsStore store(mDir);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        store.SetInt("a", 1);
        EXPECT_EQ(store.GetInt("a"), 1);
        fs::remove(mDir);
    }
    {
        // The file is a folder.
        fs::create_directories(File() / "inside");
        LogCapture log;
        PrefsStore store(mDir);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        store.SetInt("a", 1);
        // What lay inside is still there, so the folder was neither replaced nor moved aside.
        EXPECT_TRUE(fs::is_directory(File() / "inside"));
        fs::remove_all(mDir);
    }
    {
        // The file is far larger than any the game writes: it is not read into memory.
        fs::create_directories(mDir);
        { std::ofstream create(File()); }
        // 200 << 20 is 209,715,200 bytes. Resizing sets the length without writing that much data
        // where the file system supports sparse files.
        fs::resize_file(File(), std::uintmax_t{200} << 20);
        LogCapture log;
        PrefsStore store(mDir);
        EXPECT_FALSE(store.persistent());
        EXPECT_TRUE(Mentions(log, "is too large"));
        store.SetInt("a", 1);
        EXPECT_EQ(fs::file_size(File()), std::uintmax_t{200} << 20);
    }
}

// A link planted at the temporary name (a sync peer copies links) is not written through.
TEST_F(PrefsStoreTest, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
    PrefsStore store(mDir);
    // Lies beside the test folder, not in it, so the fixture does not clear it and the test
    // removes it at the end.
    const fs::path outside = mDir.string() + "-outside";
    std::ofstream(outside) << "keep";
    // Has to spell the store's own temporary name, process id included, or the link would not be
    // in its way.
    const fs::path temp = File().string() + ".tmp." + std::to_string(::getpid());
    fs::create_symlink(outside, temp);
    store.SetInt("currentLevel", 5);
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_TRUE(fs::is_symlink(temp)) << "not ours to remove";
    // The link must not cost the player the value either: it still reaches the real file.
    EXPECT_EQ(PrefsStore(mDir).GetInt("currentLevel"), 5);
    fs::remove(outside);
}

// A writer killed at an arbitrary moment leaves the file holding one complete state.
TEST_F(PrefsStoreTest, AnInterruptedWriteLeavesACompleteFile) {
    // 40 values of over 2000 characters make each file more than 80,000 bytes, so a write lasts
    // long enough for the kill to land inside one.
    constexpr int FILLERS = 40;
    const std::string padding(2000, 'p');
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrefsStore store(mDir);
            // Holds the changes back until Flush, so the counter and its fillers reach the file
            // together. Written one at a time, a complete file could still pair counter 8 with
            // fillers from 7.
            store.setBatched(true);
            // Has no way out: the child must not run on into the parent's checks, and ends only by
            // the signal.
            for (std::int32_t i = 1;; ++i) {
                store.SetInt("counter", i);
                for (int k = 0; k < FILLERS; ++k) {
                    store.SetString("filler" + std::to_string(k), std::to_string(i) + padding);
                }
                store.Flush();
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Once the file exists, at least one full state has been written, which is why the counter
        // can be expected to be 1 or more.
        while (!fs::exists(File()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The delay grows from 3 ms in round 0 to 38 ms in round 5, so the kills fall at different
        // points of the writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the child was killed while still writing and had not ended by itself.
        ASSERT_TRUE(WIFSIGNALED(status));

        LogCapture log;
        PrefsStore store(mDir);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        // Whichever state survived, this number tells what every filler must start with; a mixture
        // of two states would show up as a mismatch.
        const std::int32_t counter = store.GetInt("counter");
        EXPECT_GE(counter, 1);
        for (int k = 0; k < FILLERS; ++k) {
            EXPECT_EQ(store.GetString("filler" + std::to_string(k)),
                      std::to_string(counter) + padding)
                << "filler " << k;
        }
        EXPECT_TRUE(FilesStartingWith("prefs.json.").empty())
            << "the killed writer's temporary file is cleared";
    }
}

TEST_F(PrefsStoreTest, TheEngineWritesAFramesChangesAtItsEndAndTheLastOneAtExit) {
    {
        // The inner scope is part of the test: leaving it destroys the runner and then the engine,
        // and that has to save the last change.
        Engine engine;
        engine.OpenPrefs(mDir);
        HeadlessRunner runner(engine);
        engine.prefs().SetInt("currentLevel", 2);
        engine.prefs().SetInt("savedLevel", 2);
        EXPECT_FALSE(fs::exists(File())) << "batched until the frame ends";
        // The end of this frame writes both changes, which a separate store then reads from the
        // disk.
        runner.RunFrame();
        EXPECT_EQ(PrefsStore(mDir).GetInt("savedLevel"), 2);
        // No frame follows this change, so only the engine's shutdown can write it.
        engine.prefs().SetInt("currentLevel", 3);
    }
    EXPECT_EQ(PrefsStore(mDir).GetInt("currentLevel"), 3);
}

}  // namespace
}  // namespace vorlix
