#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "platform/render/Renderer.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"

namespace vorlix::testing {

// The repository's assets folder, as the test runner names it (or as seen from the source
// root).
inline std::filesystem::path SourceAssets() {
    const char* root = std::getenv("VORLIX_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) / "assets"
                           : std::filesystem::path("assets");
}

// Runs a script in `session`, which prints its state lines on `out`; those lines, parsed.
inline std::vector<nlohmann::json> RunScript(HeadlessSession& session, std::ostringstream& out,
                                             const std::string& source) {
    out.str("");
    std::string error;
    EXPECT_TRUE(session.scripts().Run(Script::Parse(source), error)) << error;
    std::vector<nlohmann::json> states;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        states.push_back(nlohmann::json::parse(line));
    }
    return states;
}

// The real gameplay scene in a scripted headless session, drawing with `renderer` (or not at
// all), its state lines read back as JSON.
class GameplaySessionTest : public ::testing::Test {
protected:
    explicit GameplaySessionTest(std::unique_ptr<Renderer> renderer = nullptr)
        : mSession(mEngine, std::move(renderer), HeadlessRunner::DEFAULT_FIXED_ELAPSED, mOut) {
        Gameplay::setModel(nullptr);
        mSession.scripts().AddStateProvider(GameState::Provider(mEngine));
    }
    ~GameplaySessionTest() override { Gameplay::setModel(nullptr); }

    // Loads the gameplay scene over `prefs` and waits until the first board has folded in.
    void Start(const std::map<std::string, int>& prefs = {}) {
        for (const auto& [key, value] : prefs) {
            mEngine.prefs().SetInt(key, value);
        }
        GameScenes::Register(mEngine, SourceAssets());
        mEngine.LoadScene(GameScenes::GAMEPLAY);
        Run("wait 1.2");
    }

    // Runs a script; the state lines it printed, parsed.
    std::vector<nlohmann::json> Run(const std::string& source) {
        return RunScript(mSession, mOut, source);
    }
    nlohmann::json State() { return Run("state").at(0); }

    Engine mEngine;
    std::ostringstream mOut;
    HeadlessSession mSession;
};

}  // namespace vorlix::testing
