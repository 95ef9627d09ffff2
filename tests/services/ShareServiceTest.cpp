// Sharing a screenshot from the HUD: captured once at the end of the frame however often the
// button is pressed in it, with the HUD in the picture, and failures that leave no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/Rect.h"
#include "platform/backends/sdl/SdlPng.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameplayHud.h"
#include "services/ShareService.h"
#include "tests/services/GameServicesFixture.h"
#include "ui/Toast.h"
#include "ui/UIController.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::GameServicesTest;

class ShareServiceTest : public GameServicesTest {
protected:
    // Level 1 won, the share button shown.
    void StartWon() {
        Start();
        Run("swipe up\nwait 1.5");
    }
    UIController& Controller() { return *mEngine.FindObjectOfType<UIController>(); }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(mCache.path(), error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(ShareServiceTest, TwoPressesInOneFrameShareOnceAndALaterPressSharesAgain) {
    StartWon();
    Controller().Share();
    Controller().Share();
    Run("frames 1");
    ASSERT_EQ(mSheet->shown().size(), 1u);
    const ShareContent& content = mSheet->shown()[0].content;
    EXPECT_EQ(content.files, std::vector<fs::path>{ShareService::GetPath()});
    EXPECT_EQ(ShareService::GetPath(), mCache / "share_screenshot.png");
    EXPECT_EQ(content.subject, "Play Vorlix!");
    EXPECT_EQ(content.text, "Link: https://vorlix.example.org/play");
    // The sheet's answer comes a frame later.
    EXPECT_EQ(State()["services"]["shares"]["count"], 0);
    Run("frames 1");
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Share result: Completed, selected app: headless"));

    // The sheet is open: the next press captures again, over the same file.
    Controller().Share();
    Run("frames 2");
    EXPECT_EQ(mSheet->shown().size(), 2u);
    const nlohmann::json shares = State()["services"]["shares"];
    EXPECT_EQ(shares["count"], 2);
    EXPECT_EQ(shares["lastResult"], "Completed");
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"share_screenshot.png"});
}

// With no app to take the picture (no viewer on the system) the player is told where it
// was saved, for two seconds; a completed share says nothing.
TEST_F(ShareServiceTest, APictureNoAppTookIsAnnouncedWithItsPlaceForTwoSeconds) {
    StartWon();
    auto* toast = mEngine.FindObjectOfType<Toast>();
    ASSERT_NE(toast, nullptr);
    Controller().Share();
    Run("frames 2");
    EXPECT_FALSE(toast->showing());

    mSheet->setNextResult({ShareResult::FAILED, ""});
    Controller().Share();
    Run("frames 2");
    EXPECT_TRUE(toast->showing());
    EXPECT_EQ(toast->text(), "Picture saved:\n" + ShareService::GetPath().string());
    Run("wait 1.8");
    EXPECT_TRUE(toast->showing());
    Run("wait 0.6");
    EXPECT_FALSE(toast->showing());
}

TEST_F(ShareServiceTest, ThePictureIsTheWholeScreenWithTheHud) {
    StartWon();
    Run("click ShareButton\nframes 2");
    Bitmap picture;
    ASSERT_TRUE(SdlPng::Load(ShareService::GetPath().string(), picture));
    EXPECT_EQ(picture.width(), 540);
    EXPECT_EQ(picture.height(), 960);

    // The share icon is drawn in the HUD's light colour on the dark page.
    const Rect button = mEngine.FindObject(GameplayHud::SHARE_BUTTON)
                            ->GetComponent<RectTransform>()
                            ->screenRect();  // y up
    const auto bright = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = picture.At(x, y);
                count += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        return count;
    };
    const int top = 960 - static_cast<int>(button.y + button.height);
    const int left = static_cast<int>(button.x);
    EXPECT_GT(bright(left, top, left + static_cast<int>(button.width),
                     top + static_cast<int>(button.height)),
              50);
    EXPECT_EQ(bright(0, 0, 540, 100), 0);  // the empty top of the page

    // 8 bits per channel, colour type 2: RGB without alpha.
    std::ifstream file(ShareService::GetPath(), std::ios::binary);
    std::string header(26, '\0');
    file.read(header.data(), 26);
    EXPECT_EQ(header.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(header.substr(12, 4), "IHDR");
    EXPECT_EQ(header[24], 8);
    EXPECT_EQ(header[25], 2);
}

TEST_F(ShareServiceTest, AFailedCaptureOrWriteIsReportedAndLeavesNoFile) {
    StartWon();
    // Nothing to read the screen from.
    auto* draw = mEngine.GetSystem<CanvasDrawSystem>();
    Renderer* renderer = draw->renderer();
    draw->setRenderer(nullptr);
    Controller().Share();
    Run("frames 2");
    draw->setRenderer(renderer);
    EXPECT_TRUE(mSheet->shown().empty());
    EXPECT_EQ(State()["services"]["shares"]["lastResult"], "Failed");
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Share result: Failed, selected app: "));
    EXPECT_TRUE(CacheFiles().empty());

    // A cache folder that cannot be written.
    fs::remove_all(mCache.path());
    std::ofstream(mCache.path()) << "not a folder";
    Controller().Share();
    Run("frames 2");
    EXPECT_TRUE(mSheet->shown().empty());
    EXPECT_EQ(State()["services"]["shares"]["count"], 2);
    fs::remove(mCache.path());

    // And it works again.
    Controller().Share();
    Run("frames 2");
    EXPECT_EQ(mSheet->shown().size(), 1u);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"share_screenshot.png"});
}

}  // namespace
}  // namespace vorlix
