// The monkey (tests/scenes/Monkey.h) over the real gameplay scene with the desktop's real
// services around it: the local game services on a data folder and a cloud folder, the file
// analytics, the remote configuration's worker, the screen capture and a scripted share sheet.
// Besides play it shares, signs in and out and opens and closes the leaderboard. Nothing may
// log an error (no input here is one the game should refuse), the game must come back to rest
// after every burst, and once warmed up its resident memory must stay flat.
//
// VORLIX_MONKEY_FRAMES sets the frames to play (a few thousand here; 10^6 in a long run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/storage/Paths.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/services/assembly/PlatformServices.h"
#include "platform/services/config/ServiceConfig.h"
#include "input/SwipeController.h"
#include "tests/platform/TempFolder.h"
#include "tests/scenes/Monkey.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

std::uint64_t MonkeyFrames() {
    const char* text = std::getenv("VORLIX_MONKEY_FRAMES");
    const long long frames = text != nullptr ? std::atoll(text) : 0;
    return frames > 0 ? static_cast<std::uint64_t>(frames) : 6000;
}

// Resident memory of this process, in kilobytes.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Counts what is logged without keeping it (a long run logs a great deal), except the first
// errors, to show.
class CountingLog {
public:
    CountingLog() {
        mPrevious = Log::SetSink([this](LogLevel level, std::string_view message) {
            if (level == LogLevel::Error) {
                if (mErrors.size() < 10) {
                    mErrors.emplace_back(message);
                }
                ++mErrorCount;
            } else if (level == LogLevel::Warning) {
                ++mWarnings;
            }
        });
    }
    ~CountingLog() { Log::SetSink(std::move(mPrevious)); }

    std::size_t errorCount() const { return mErrorCount; }
    std::size_t warnings() const { return mWarnings; }
    std::string errors() const {
        std::string text;
        for (const std::string& error : mErrors) {
            text += error + "\n";
        }
        return text;
    }

private:
    Log::Sink mPrevious;
    std::vector<std::string> mErrors;
    std::size_t mErrorCount = 0;
    std::size_t mWarnings = 0;
};

class ServicesMonkeyTest : public testing::GameplaySessionTest {
protected:
    ServicesMonkeyTest() : GameplaySessionTest(SdlRenderer::Offscreen(540, 960)) {
        Paths::SetCacheDir(mFolder.path() / "cache");
        const std::filesystem::path data = mFolder.path() / "data";
        std::filesystem::create_directories(data);
        // The game's own configuration, as a start of the game reads it.
        ServiceConfig config = ServiceConfig::Load(testing::SourceAssets(), data);
        // A named folder is the player's to make (the game never makes one).
        config.cloudFolder = (mFolder.path() / "cloud").string();
        std::filesystem::create_directories(mFolder.path() / "cloud");
        ServiceSetup setup;
        setup.dataDir = data;
        setup.headless = true;
        setup.remoteSource = std::make_unique<FixedDocumentSource>(R"({"greeting": "hello"})");
        InstallPlatformServices(mEngine, std::move(config), std::move(setup));
    }
    ~ServicesMonkeyTest() override { Paths::SetCacheDir({}); }

    CountingLog mLog;  // before the folder: the services log until they are gone
    testing::TempFolder mFolder{"services-monkey"};
};

TEST_F(ServicesMonkeyTest, PlayWithTheServicesLogsNoErrorStaysAtRestAndKeepsItsMemoryFlat) {
    // Past the handcrafted levels: the generated ones carry their solution.
    Start({{"currentLevel", 11}, {"savedLevel", 14}});
    testing::Monkey monkey(mEngine, mSession, mOut, 20261224, true);
    const std::uint64_t frames = MonkeyFrames();
    const std::uint64_t warmUp = frames / 10;
    long warmKb = 0;
    long peakKb = 0;
    std::uint64_t nextSample = 0;
    std::string samples;  // resident MB at every tenth of the run
    int wins = 0;
    std::set<int> levels;
    bool signedIn = false;
    bool signedOut = false;
    for (int burst = 0; mEngine.frameCount() < frames; ++burst) {
        SCOPED_TRACE(burst);
        for (int i = 0; i < 8; ++i) {
            monkey.Act();
        }
        if (monkey.State()["services"]["leaderboardOpen"] == true) {
            monkey.Run("key escape");
        }
        if (burst % 2 == 0) {
            // Hundreds of levels in a long run, not a handful: the level again, solved.
            GameflowController::Instance().Restart();
            monkey.Run("wait 1.2");
            monkey.PlaySolution();
        }
        monkey.Run("wait 3");
        if (monkey.State()["services"]["leaderboardOpen"] == true) {
            // Asked for while signed out, it opens once a sign-in succeeds, even much later.
            monkey.Run("key escape\nwait 0.5");
        }
        const nlohmann::json state = monkey.State();
        ASSERT_EQ(state["events"], true) << state.dump();
        ASSERT_FALSE(SwipeController::Instance().isDuringSwipe());
        ASSERT_EQ(state["animating"], false);
        ASSERT_EQ(state["services"]["leaderboardOpen"], false);
        if (state["fillRate"] >= 1.0) {
            ASSERT_EQ(state["hud"]["winState"], true);
            ++wins;
            monkey.Run("tap 270 480\nwait 1.2");  // on to the next level
        }
        ASSERT_GE(state["level"], 1);
        ASSERT_LE(state["level"], state["prefs"]["savedLevel"]);
        levels.insert(state["level"].get<int>());
        (state["services"]["signedIn"] == true ? signedIn : signedOut) = true;
        ASSERT_EQ(mLog.errorCount(), 0u) << mLog.errors();

        if (warmKb == 0 && mEngine.frameCount() >= warmUp) {
            warmKb = ResidentKb();
        }
        if (mEngine.frameCount() >= nextSample) {
            samples += " " + std::to_string(ResidentKb() / 1024);
            nextSample += frames / 10;
        }
        peakKb = std::max(peakKb, ResidentKb());
    }
    const long endKb = ResidentKb();
    std::cout << "monkey: " << mEngine.frameCount() << " frames, " << wins << " wins, "
              << levels.size() << " levels, " << mLog.warnings() << " warnings; resident "
              << warmKb / 1024 << " MB after warm-up, " << endKb / 1024 << " MB at the end, "
              << peakKb / 1024 << " MB at most; by tenths:" << samples << "\n";
    EXPECT_GT(wins, 0);
    EXPECT_TRUE(signedIn && signedOut) << "the monkey should have been signed in and out";
    // Flat: what a long run adds after its warm-up is noise, not a leak growing with play.
    if (frames >= 100000) {
        EXPECT_LT(endKb - warmKb, 32 * 1024) << "resident memory grew after the warm-up";
    }
}

}  // namespace
}  // namespace vorlix
