/*
 * Gives the engine a builder for each scene name, along with the data those builders need. The
 * seed table is loaded during registration and travels inside the gameplay builder, while the
 * consent links are looked up when the consent scene is built. The label list comes from the
 * supported language codes alone and opens no file.
 */
#include "scenes/GameScenes.h"

#include <utility>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "consent/SupportedLanguages.h"
#include "platform/services/config/ServiceConfig.h"
#include "scenes/ConsentScene.h"
#include "scenes/GameplayScene.h"

namespace vorlix {

void GameScenes::Register(Engine& engine, const std::filesystem::path& assetsDir) {
    // Read once: the table is the same for every load of the scene.
    BakeLevelData bakedSeeds = LoadBakedSeeds(assetsDir);
    engine.RegisterScene(GAMEPLAY, [bakedSeeds = std::move(bakedSeeds)](Scene& scene) {
        GameplayScene::Build(scene, bakedSeeds);
    });
    // An engine that already has Resources keeps them, whatever folder they read; `assetsDir` then
    // serves the seed table only.
    if (engine.GetSystem<Resources>() == nullptr) {
        engine.AddSystem(std::make_unique<Resources>(assetsDir));
    }
    engine.RegisterScene(STARTUP, &ConsentScene::BuildStartup);
    // The builder keeps a reference, so `engine` must outlive it. Without a ServiceConfig at build
    // time, both links are empty strings.
    engine.RegisterScene(CONSENT, [&engine](Scene& scene) {
        const ServiceConfig* config = engine.GetSystem<ServiceConfig>();
        ConsentScene::Build(scene, config != nullptr ? config->termsUrl : std::string(),
                            config != nullptr ? config->privacyUrl : std::string());
    });
}

std::vector<GDPR::Language> GameScenes::LabelTables() {
    std::vector<GDPR::Language> tables;
    for (const std::string_view code : SUPPORTED_LANGUAGE_NAMES) {
        // A code "xx" gives the pair "xx" and "Labels/xx", with no file extension.
        tables.push_back({std::string(code), LABELS_FOLDER + std::string(code)});
    }
    return tables;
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
