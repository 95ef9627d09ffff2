// A bounded monkey over the real gameplay scene (tests/scenes/Monkey.h), with the game checked
// for being back at rest after each burst. Run under the sanitizers, it also looks for memory
// faults.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "input/SwipeController.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"
#include "tests/scenes/Monkey.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

class MonkeyTest : public ::testing::Test {
protected:
    MonkeyTest() {
        Gameplay::setModel(nullptr);
        mSession.scripts().AddStateProvider(GameState::Provider(mEngine));
    }
    ~MonkeyTest() override { Gameplay::setModel(nullptr); }

    void Run(const std::string& source) { mMonkey.Run(source); }
    nlohmann::json State() { return mMonkey.State(); }
    void Act() { mMonkey.Act(); }

    Engine mEngine;
    std::ostringstream mOut;
    HeadlessSession mSession{mEngine, nullptr, HeadlessRunner::DEFAULT_FIXED_ELAPSED, mOut};
    testing::Monkey mMonkey{mEngine, mSession, mOut, 20261223};
};

TEST_F(MonkeyTest, RandomPlayAlwaysComesBackToRest) {
    mEngine.prefs().SetInt("currentLevel", 11);
    mEngine.prefs().SetInt("savedLevel", 14);
    GameScenes::Register(mEngine, testing::SourceAssets());
    mEngine.LoadScene(GameScenes::GAMEPLAY);
    Run("wait 1.2");
    int wins = 0;
    for (int burst = 0; burst < 40; ++burst) {
        SCOPED_TRACE(burst);
        for (int i = 0; i < 8; ++i) {
            Act();
        }
        // Left alone, the game settles: input on, no swipe hanging, and a full board only
        // in the win state (from which a tap goes on).
        Run("wait 3");
        const nlohmann::json state = State();
        ASSERT_EQ(state["events"], true);
        ASSERT_FALSE(SwipeController::Instance().isDuringSwipe());
        ASSERT_EQ(state["animating"], false);
        if (state["fillRate"] >= 1.0) {
            ASSERT_EQ(state["hud"]["winState"], true);
            ++wins;
        } else {
            ASSERT_EQ(state["swipes"], true);
        }
        ASSERT_GE(state["level"], 1);
        ASSERT_LE(state["level"], state["prefs"]["savedLevel"]);
    }
    EXPECT_GT(wins, 0) << "the monkey should reach a few wins on its way";
}

}  // namespace
}  // namespace vorlix
