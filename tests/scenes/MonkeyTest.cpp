// A bounded monkey over the real gameplay scene: random drags (some cut off by a restart),
// taps, arrow keys, the back key, selector holds and restarts, with the game checked for being
// back at rest after each burst. Run under the sanitizers, it also looks for memory faults.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "input/SwipeController.h"
#include "platform/Dialogs.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/headless/Script.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

class MonkeyTest : public ::testing::Test {
protected:
    MonkeyTest() {
        Gameplay::setModel(nullptr);
        mSession.scripts().AddStateProvider(&GameState::Write);
    }
    ~MonkeyTest() override { Gameplay::setModel(nullptr); }

    void Run(const std::string& source) {
        std::string error;
        ASSERT_TRUE(mSession.scripts().Run(Script::Parse(source), error)) << error << "\n"
                                                                          << source;
    }
    nlohmann::json State() {
        mOut.str("");
        Run("state");
        return nlohmann::json::parse(mOut.str());
    }

    // The window pixel at the centre of the named element, as "X Y".
    std::string At(const std::string& name) {
        GameObject* object = mEngine.FindObject(name, false);
        const RectTransform* rect =
            object != nullptr ? object->GetComponent<RectTransform>() : nullptr;
        if (rect == nullptr) {
            return "270 480";
        }
        const Rect bounds = rect->screenRect();  // y up
        const float height = mEngine.GetSystem<CanvasDrawSystem>()->outputSize().y;
        return std::to_string(bounds.x + bounds.width * 0.5f) + " " +
               std::to_string(height - (bounds.y + bounds.height * 0.5f));
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    std::string Point() {
        return std::to_string(Pick(0, 539)) + " " + std::to_string(Pick(0, 959));
    }

    // One random thing a player (or a cat on the keyboard) might do.
    void Act() {
        static const char* const KEYS[] = {"up", "down", "left", "right"};
        switch (Pick(0, 9)) {
            case 0:
            case 1:
                Run("drag " + Point() + " " + Point() + " " + std::to_string(Pick(0, 30) / 60.0));
                break;
            case 2: {  // a drag that a restart's fold cuts off
                Run("press 270 480\nmove 270 470\nmove " + Point());
                GameflowController::Instance().Restart();
                Run("move " + Point() + "\nrelease " + Point());
                break;
            }
            case 3:
            case 4:
                Run("tap " + Point());
                break;
            case 5:
                Run(std::string("key ") + KEYS[Pick(0, 3)]);
                break;
            case 6:  // the back key, answered "No"
                Run("key escape");
                if (mEngine.GetSystem<ScriptedDialogs>()->current() != nullptr) {
                    Run("dialog No");
                }
                break;
            case 7: {  // a selector tap or hold, or the restart and hints controls
                const bool menu = State()["hud"]["menuVisible"];
                const char* arrow = Pick(0, 1) ? "LevelLeftButton" : "LevelRightButton";
                if (menu && Pick(0, 1)) {
                    const std::string at = At(arrow);
                    Run("press " + at + "\nwait " + (Pick(0, 1) ? "0.6" : "0.1") + "\nrelease " +
                        at);
                } else {
                    Run(Pick(0, 1) ? "click RestartButton" : "click HintsButton");
                }
                break;
            }
            case 8: {  // the level's solution by keys, as far as it goes
                const auto& model = Gameplay::model();
                if (model && model->solution() != nullptr) {
                    static const char* const NAMES[] = {"up", "down", "left", "right"};
                    static const Coords DIRECTIONS[] = {Coords::up, Coords::down, Coords::left,
                                                        Coords::right};
                    std::string keys;
                    for (Coords move : *model->solution()) {
                        for (int d = 0; d < 4; ++d) {
                            if (DIRECTIONS[d] == move) {
                                keys += std::string("key ") + NAMES[d] + "\n";
                            }
                        }
                    }
                    Run("frames " + std::to_string(Pick(0, 40)) + "\n" + keys);
                }
                break;
            }
            default:
                Run(std::string("swipe ") + KEYS[Pick(0, 3)]);
                break;
        }
    }

    Engine mEngine;
    std::ostringstream mOut;
    HeadlessSession mSession{mEngine, nullptr, HeadlessRunner::DEFAULT_FIXED_ELAPSED, mOut};
    std::mt19937 mRandom{20261223};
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
