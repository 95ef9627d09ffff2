/*
 * Runs the gameplay scene without a window on a data folder kept on disk, and reads the baked seed
 * table from good and bad folders. RunGame builds a new engine on each call, so the second call of
 * a test knows only what the first one left in that folder. The fixture clears the shared gameplay
 * model and the folder before and after each test, which keeps one test's progress out of the
 * next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "scenes/GameScenes.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix {
namespace {

namespace fs = std::filesystem;

using testing::SourceAssets;

class GameScenesTest : public ::testing::Test {
protected:
    GameScenesTest() {
        Gameplay::setModel(nullptr);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~GameScenesTest() override {
        Gameplay::setModel(nullptr);
        fs::remove_all(dir);
    }

    // One run of the game: open the data folder, load the gameplay scene, play `moves`.
    std::int32_t RunGame(const std::vector<Coords>& moves) {
        Engine engine;
        engine.OpenPrefs(dir / "data");
        GameScenes::Register(engine, SourceAssets());
        engine.LoadScene(GameScenes::GAMEPLAY);
        HeadlessRunner runner(engine);
        // The moves go straight to Gameplay::model(), so the scene gets a frame before the first
        // of them.
        runner.RunFrame();
        for (Coords move : moves) {
            Gameplay::model()->Move(move);
        }
        runner.RunFrame();
        return Gameplay::model()->levelID();
    }

    const fs::path dir =
        fs::temp_directory_path() / ("vorlix-scenes-" + std::to_string(::getpid()));
};

TEST_F(GameScenesTest, TheGameOpensWhereThePlayerLeftIt) {
    EXPECT_EQ(RunGame({Coords::up}), 1);  // won level 1
    EXPECT_EQ(RunGame({}), 2);            // a new process opens level 2
}

TEST_F(GameScenesTest, TheShippedSeedTableLoadsAndABrokenOneActsAsEmpty) {
    EXPECT_FALSE(GameScenes::LoadBakedSeeds(SourceAssets()).seeds().empty());

    LogCapture log;
    EXPECT_TRUE(GameScenes::LoadBakedSeeds(dir / "missing").seeds().empty());
    // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
    // before the load below.
    std::ofstream(dir / GameScenes::BAKED_SEEDS_FILE) << "{\"offset\": 11, \"seeds\": [1, ";
    EXPECT_TRUE(GameScenes::LoadBakedSeeds(dir).seeds().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

}  // namespace
}  // namespace vorlix
