#include "scenes/GameScenes.h"

#include <utility>

#include "flow/CustomLevelGenerator.h"
#include "flow/GameflowController.h"
#include "flow/PlayerPrefsService.h"
#include "flow/SaveGameMediator.h"
#include "hints/HintsModel.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace vorlix {

namespace {

void BuildGameplay(Scene& scene, const BakeLevelData& bakedSeeds) {
    scene.CreateObject("PlayerPrefsService").AddComponent<PlayerPrefsService>();
    scene.CreateObject("LevelGenerator").AddComponent<CustomLevelGenerator>().setData(bakedSeeds);
    scene.CreateObject("GameflowController").AddComponent<GameflowController>();
    scene.CreateObject("SaveGameMediator").AddComponent<SaveGameMediator>();
    scene.CreateObject("HintsModel").AddComponent<HintsModel>();
}

}  // namespace

void GameScenes::Register(Engine& engine, const std::filesystem::path& assetsDir) {
    // Read once: the table is the same for every load of the scene.
    BakeLevelData bakedSeeds = LoadBakedSeeds(assetsDir);
    engine.RegisterScene(GAMEPLAY, [bakedSeeds = std::move(bakedSeeds)](Scene& scene) {
        BuildGameplay(scene, bakedSeeds);
    });
}

BakeLevelData GameScenes::LoadBakedSeeds(const std::filesystem::path& assetsDir) {
    BakeLevelDataLoad table = BakeLevelData::Load((assetsDir / BAKED_SEEDS_FILE).string());
    if (!table.ok()) {
        Log::Error(table.error + "; every level will be searched");
        return {};
    }
    return *std::move(table.data);
}

}  // namespace vorlix
