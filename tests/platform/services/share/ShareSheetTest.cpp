// The share sheets: the desktop one hands the picture's file:// address to the system viewer
// (a stand-in xdg-open here) and fails when there is none; completions come a frame later.
#include "platform/backends/sdl/SdlShareSheet.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/services/share/ShareSheet.h"
#include "tests/platform/TempFolder.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Gives each test a picture in a folder whose name has a space, to exercise the address escaping.
// PATH belongs to the whole process and some tests replace it, so it is saved here and put back in
// the destructor.
class ShareSheetTest : public ::testing::Test {
protected:
    ShareSheetTest() {
        fs::create_directories(mDir / "bin");
        fs::create_directories(mDir / "my pictures");
        mPicture = mDir / "my pictures" / "share_screenshot.png";
        std::ofstream(mPicture) << "png";
        if (const char* path = std::getenv("PATH")) {
            mPath = path;
        }
    }
    ~ShareSheetTest() override { ::setenv("PATH", mPath.c_str(), 1); }

    // Opens the picture; the result it reported on the next frame.
    std::optional<ShareResult> Share(ShareSheet& sheet, const fs::path& file) {
        // The callback refers to this local, so Share suits only sheets that answer by the next
        // frame; a later answer would write to a variable that is gone.
        std::optional<ShareResult> result;
        sheet.Open(ShareContent{{file}, "Play Vorlix!", "Link: https://vorlix.example.org/play"},
                   [&](const ShareResult& r) { result = r; });
        EXPECT_FALSE(result) << "the completion came inside the call";
        sheet.OnFrameBegin(mEngine);
        return result;
    }

    testing::TempFolder mTemp{"share"};
    // Refers into mTemp, which therefore has to be declared first.
    const fs::path& mDir = mTemp.path();
    fs::path mPicture;
    std::string mPath;
    Engine mEngine;
    LogCapture mLog;
};

TEST_F(ShareSheetTest, TheDesktopSheetOpensThePictureInTheViewer) {
    // The stand-in viewer writes down the address it was given.
    const fs::path received = mDir / "received.txt";
    const fs::path viewer = mDir / "bin" / "xdg-open";
    // The address goes in as an argument to %s, so its own %20 is not taken for a printf format.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received.string() << "'\n";
    ::chmod(viewer.c_str(), 0755);
    ::setenv("PATH", ((mDir / "bin").string() + ":" + mPath).c_str(), 1);

    SdlShareSheet sheet;
    const auto result = Share(sheet, mPicture);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, "Completed");
    EXPECT_EQ(result->selectedApp, "xdg-open");

    // The viewer runs on its own; give it a moment.
    std::string address;
    // The shell creates the file before printf fills it, so a missing and an empty file both mean
    // "not yet". The wait ends after 200 * 10 ms, about 2 s.
    for (int i = 0; i < 200 && address.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(received);
        std::getline(in, address);
    }
    EXPECT_EQ(address, "file://" + (mDir / "my%20pictures" / "share_screenshot.png").string());
}

TEST_F(ShareSheetTest, TheDesktopSheetFailsWithoutAViewerOrAPicture) {
    ::setenv("PATH", (mDir / "bin").string().c_str(), 1);
    // PATH now names only the bin folder, where this test puts no viewer, so one installed on the
    // machine is not found.
    SdlShareSheet sheet;
    EXPECT_EQ(Share(sheet, mPicture)->status, "Failed");
    EXPECT_EQ(Share(sheet, mDir / "missing.png")->status, "Failed");
    EXPECT_EQ(mLog.Count(LogLevel::Error), 2u);
}

TEST_F(ShareSheetTest, AddressesEscapeEverythingButPlainCharacters) {
    // ü is two bytes in UTF-8, C3 BC, and each is escaped by itself. A bare # or ? would end the
    // path and begin a fragment or a query.
    EXPECT_EQ(SdlShareSheet::FileAddress("/tmp/a b/ü#?.png"), "file:///tmp/a%20b/%C3%BC%23%3F.png");
}

// A sheet that answers when the player closes it, frames after it opened (the page's).
class WaitingSheet final : public ShareSheet {
public:
    void Close(const ShareResult& result) {
        if (mDone) {
            // The member is emptied before the call, so a second Close does nothing, and a
            // callback that opens the sheet again does not have its new completion wiped.
            std::exchange(mDone, nullptr)(result);
        }
    }

protected:
    // Keeps the completion instead of calling it, which leaves the share pending until Close.
    void Present(const ShareContent&, Completion done) override { mDone = std::move(done); }

private:
    Completion mDone;
};

TEST_F(ShareSheetTest, ASheetThatWaitsForThePlayerAnswersOnceItHasClosed) {
    WaitingSheet sheet;
    int calls = 0;
    std::string status;
    sheet.Open(ShareContent{{mPicture}, "", ""}, [&](const ShareResult& r) {
        ++calls;
        status = r.status;
    });
    for (int frame = 0; frame < 3; ++frame) {
        sheet.OnFrameBegin(mEngine);
    }
    EXPECT_EQ(calls, 0) << "no answer before the sheet has closed";
    sheet.Close({ShareResult::CANCELLED, ""});
    EXPECT_EQ(calls, 0) << "the answer waits for the next frame";
    // The first frame delivers the answer; the second shows that it is not delivered again.
    sheet.OnFrameBegin(mEngine);
    sheet.OnFrameBegin(mEngine);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, "Cancelled");
}

TEST_F(ShareSheetTest, TheScriptedSheetKeepsEveryShareAndChecksTheFile) {
    ScriptedShareSheet sheet;
    EXPECT_EQ(Share(sheet, mPicture)->status, "Completed");
    EXPECT_EQ(Share(sheet, mDir / "missing.png")->status, "Failed");
    // Replaces the outcome of the share that follows, which would otherwise complete like the
    // first.
    sheet.setNextResult({ShareResult::CANCELLED, ""});
    EXPECT_EQ(Share(sheet, mPicture)->status, "Cancelled");
    // Failed and cancelled shares are recorded too, hence three.
    ASSERT_EQ(sheet.shown().size(), 3u);
    EXPECT_EQ(sheet.shown()[0].content.subject, "Play Vorlix!");
}

}  // namespace
}  // namespace vorlix
