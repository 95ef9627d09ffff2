#pragma once

#include <filesystem>
#include <vector>

#include "consent/GDPR.h"
#include "levels/BakeLevelData.h"

namespace vorlix {

class Engine;

// The scenes of the game, built in code. The values a scene sets on its components (the
// baked seed table, later colours, templates and tables) are loaded here.
class GameScenes {
public:
    GameScenes() = delete;

    static constexpr const char* GAMEPLAY = "Gameplay";
    static constexpr const char* STARTUP = "Startup";
    static constexpr const char* CONSENT = "Consent Screen Scene";
    // The label tables: this folder and the language's code.
    static constexpr const char* LABELS_FOLDER = "Labels/";
    // Every supported language's label table.
    static std::vector<GDPR::Language> LabelTables();

    // Every start loads the start-up scene, which shows the consent screen until it has been
    // answered and the gameplay scene from then on.
    static constexpr const char* FIRST_SCENE = STARTUP;
    static constexpr const char* BAKED_SEEDS_FILE = "baked_seeds.json";

    // Registers every scene with `engine`; data assets are read from `assetsDir` (also
    // through the engine's Resources, added when it has none).
    static void Register(Engine& engine, const std::filesystem::path& assetsDir);

    // The baked seed table in `assetsDir`; a missing or unreadable table is logged and acts
    // as an empty one, which sends every level to the search.
    static BakeLevelData LoadBakedSeeds(const std::filesystem::path& assetsDir);
};

}  // namespace vorlix
