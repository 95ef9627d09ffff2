/*
 * Plays the level flow through a headless engine: the stored level number leads to a request, the
 * supply delivers a model, the controller installs it in the Gameplay hub, and a win stores and
 * requests the next level. LoadFlow builds that scene and attaches two recorders, and the tests
 * compare the recorded frames and models with the engine's frame count and the hub. A delivery and
 * an install are separate steps: a delivered level may wait until LoadCurrent asks for it, or
 * LoadCurrent may wait for the delivery. Frames advance only through the fixture's runner, so each
 * test fixes exactly when a step happens.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Gameplay.h"
#include "flow/BakeLevelGenerator.h"
#include "flow/CustomLevelGenerator.h"
#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "levels/LevelSearch.h"
#include "services/SaveGameMediator.h"
#include "tests/flow/FlowFixture.h"

namespace vorlix {
namespace {

// The scene's supply is a CustomLevelGenerator, or a BakeLevelGenerator with an empty table
// when only the search should answer.
class GameflowControllerTest : public testing::FlowFixture {
protected:
    // The level number is stored before the scene is built, so the controller finds it when it
    // starts. The recorders are attached after the build, because the two instances come from its
    // components, and before the first frame, so that the first delivery and the first install are
    // recorded too.
    void LoadFlow(bool handcrafted, std::int32_t currentLevel = 1) {
        engine.prefs().SetInt("currentLevel", currentLevel);
        Load([handcrafted](Scene& scene) {
            GameObject& supply = scene.CreateObject("LevelGenerator");
            if (handcrafted) {
                supply.AddComponent<CustomLevelGenerator>();
            } else {
                supply.AddComponent<BakeLevelGenerator>();
            }
            scene.CreateObject("GameflowController").AddComponent<GameflowController>();
            scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
        });
        GameflowController::Instance().OnGameplayRequest.Add([this](GameplayModel& model) {
            // The address serves for identity checks; the tests compare it and never read through
            // it.
            requests.push_back({engine.frameCount(), &model});
        });
        LevelGenerator::Instance().OnGenerated.Add(
            [this](const std::shared_ptr<GameplayModel>& model) {
                // Keeps the number rather than the model, so the recorder does not prolong a
                // model's life.
                deliveries.push_back({engine.frameCount(), model->levelID()});
            });
    }

    // Plays the installed level's solution to its win.
    void WinWithSolution() {
        // This copy of the pointer keeps the model alive while win handlers run inside the last
        // move.
        const std::shared_ptr<GameplayModel> model = Gameplay::model();
        ASSERT_NE(model->solution(), nullptr);
        const std::vector<Coords> solution = *model->solution();
        for (Coords move : solution) {
            model->Move(move);
        }
        // A completely filled board is the won state; a solution that stops short would make the
        // later checks meaningless.
        ASSERT_GE(model->map().fillRate(), 1.0f);
    }

    struct Request {
        std::uint64_t frame;
        GameplayModel* model;
    };
    struct Delivery {
        std::uint64_t frame;
        std::int32_t levelID;
    };
    std::vector<Request> requests;
    std::vector<Delivery> deliveries;
};

TEST_F(GameflowControllerTest, AHandcraftedFirstLevelIsInstalledInTheFrameTheControllerStarts) {
    LoadFlow(true);
    // One frame is enough because a handcrafted level is answered inside the request: start,
    // delivery and install all fall into frame 1.
    runner.RunFrame();
    ASSERT_NE(Gameplay::model(), nullptr);
    EXPECT_EQ(Gameplay::model()->levelID(), 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].frame, engine.frameCount());
    EXPECT_EQ(requests[0].model, Gameplay::model().get());
}

TEST_F(GameflowControllerTest, ASearchedLevelIsInstalledInTheFrameAfterItsTryPassed) {
    // An independent search for the same level number serves as the reference. The test relies on
    // the search being repeatable: the same number gives the same tries, hence the same board and
    // moves.
    LevelSearch search(11);
    const GeneratedData& expected = search.RunToEnd();
    // The zero-based index of the passing try. If try 3 passes, it is made in frame 4 and judged
    // in frame 5, which is the 3 + 2 expected below.
    const auto tryIndex = static_cast<std::uint64_t>(search.tryIndex());

    LoadFlow(false, 11);
    ASSERT_TRUE(RunUntil([] { return Gameplay::model() != nullptr; }));
    // Frame 1 makes try 0; each later frame judges the latest try and makes the next.
    EXPECT_EQ(engine.frameCount(), tryIndex + 2);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].frame, engine.frameCount());
    // The boards belong to different model objects, so their dumps are compared instead of their
    // addresses.
    EXPECT_EQ(Gameplay::model()->map().Dump(), expected.model->map().Dump());
    EXPECT_EQ(*Gameplay::model()->solution(), expected.moves);
}

TEST_F(GameflowControllerTest, OfTwoRequestsInARowOnlyTheSecondIsDelivered) {
    // There is no controller in this scene, so the requests made below are the only ones.
    Load([](Scene& scene) {
        scene.CreateObject("LevelGenerator").AddComponent<CustomLevelGenerator>();
    });
    LevelGenerator& generator = LevelGenerator::Instance();
    std::vector<std::int32_t> delivered;
    generator.OnGenerated.Add([&](const std::shared_ptr<GameplayModel>& model) {
        delivered.push_back(model->levelID());
    });
    // The second request searched, and answered at once from the handcrafted table.
    for (const std::int32_t second : {12, 5}) {
        SCOPED_TRACE(second);
        // Both rounds use the same listener, so the list is emptied to keep the first round's
        // level out of the second.
        delivered.clear();
        generator.GenerateLevel(11);
        // Puts the search for 11 under way. The check below holds only if that search has not
        // delivered within these two frames.
        runner.Run(2);
        generator.GenerateLevel(second);
        // Long enough for the search for 12 to finish, and for a leftover search for 11 to betray
        // itself by a second entry.
        runner.Run(300);
        EXPECT_EQ(delivered, std::vector<std::int32_t>{second});
        EXPECT_FALSE(generator.searching());
    }
}

TEST_F(GameflowControllerTest, ATapBeforeDeliveryInstallsTheLevelInTheFrameItArrives) {
    LoadFlow(false, 11);
    ASSERT_TRUE(RunUntil([] { return Gameplay::model() != nullptr; }));
    WinWithSolution();  // asks for level 12 and stores it as the current level
    EXPECT_EQ(engine.prefs().GetInt("currentLevel"), 12);
    // The tap finds no level 12 yet, so the won level stays in place and the wish is remembered.
    // The delivery then installs the level without a second tap, which the equal frames at the end
    // prove.
    GameflowController::Instance().LoadCurrent();
    runner.RunFrame();
    EXPECT_EQ(Gameplay::model()->levelID(), 11);  // 12 is still being searched for

    ASSERT_TRUE(RunUntil([] { return Gameplay::model()->levelID() == 12; }));
    ASSERT_EQ(deliveries.size(), 2u);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].frame, deliveries[1].frame);
}

TEST_F(GameflowControllerTest, ALevelOfAnotherNumberWaitsInNextModel) {
    LoadFlow(true, 3);
    runner.RunFrame();
    ASSERT_EQ(Gameplay::model()->levelID(), 3);

    GameflowController& controller = GameflowController::Instance();
    // Goes past the controller: level 5 is handcrafted and arrives inside this call, but the
    // stored level is still 3, so it is kept aside instead of installed.
    LevelGenerator::Instance().GenerateLevel(5);
    controller.LoadCurrent();  // waits for level 3
    runner.Run(3);
    EXPECT_EQ(Gameplay::model()->levelID(), 3);
    ASSERT_NE(controller.nextModel(), nullptr);
    EXPECT_EQ(controller.nextModel()->levelID(), 5);

    // The number now matches the one LoadCurrent is waiting for, so the delivery is installed and
    // the level kept aside is dropped.
    LevelGenerator::Instance().GenerateLevel(3);
    runner.RunFrame();
    EXPECT_EQ(controller.nextModel(), nullptr);
    // The install of level 3 at the start and the one just made; level 5 never caused one.
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(GameflowControllerTest, RestartResetsTheSameModelAndLeavesTheStoredLevel) {
    LoadFlow(true, 3);
    runner.RunFrame();
    const std::shared_ptr<GameplayModel> model = Gameplay::model();
    const std::string start = model->map().Dump();
    // The block must really travel, or the comparison with the starting board after the restart
    // would prove nothing.
    ASSERT_GT(model->Move(Coords::left), 0);
    ASSERT_NE(model->map().Dump(), start);

    // Raises the gameplay request for the installed model directly; no frame is run and the
    // generator is not asked.
    GameflowController::Instance().Restart();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].model, model.get());
    EXPECT_EQ(Gameplay::model(), model);
    EXPECT_EQ(model->map().Dump(), start);
    EXPECT_EQ(engine.prefs().GetInt("currentLevel"), 3);
}

TEST_F(GameflowControllerTest, AWinAsksForTheNextLevelAtOnce) {
    LoadFlow(true, 1);
    runner.RunFrame();
    // This single move wins level 1, which sets off the request for level 2.
    Gameplay::model()->Move(Coords::up);
    // Level 2 is handcrafted, so it is delivered inside the win event.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].levelID, 2);
    EXPECT_EQ(Gameplay::model()->levelID(), 1);  // installed only on the tap
    GameflowController::Instance().LoadCurrent();
    EXPECT_EQ(Gameplay::model()->levelID(), 2);
}

TEST_F(GameflowControllerTest, TheLastLevelWonIsFollowedByItself) {
    constexpr std::int32_t LAST = PlayerPrefsService::LAST_LEVEL;
    LoadFlow(false, LAST);
    ASSERT_TRUE(RunUntil([] { return Gameplay::model() != nullptr; }, 5000));
    ASSERT_EQ(Gameplay::model()->levelID(), LAST);
    WinWithSolution();
    EXPECT_EQ(engine.prefs().GetInt("currentLevel"), LAST);
    EXPECT_EQ(engine.prefs().GetInt("savedLevel"), LAST);
    GameflowController::Instance().LoadCurrent();
    // The next model carries the same level number, so only its address tells it from the won one.
    // The hub holds the won model until the new one replaces it, so the two addresses cannot
    // coincide.
    const GameplayModel* won = Gameplay::model().get();
    ASSERT_TRUE(RunUntil([won] { return Gameplay::model().get() != won; }, 5000));
    EXPECT_EQ(Gameplay::model()->levelID(), LAST);
    // An unfilled board shows that this is a fresh start and not the finished board again.
    EXPECT_LT(Gameplay::model()->map().fillRate(), 1.0f);
}

}  // namespace
}  // namespace vorlix
