#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Direction.h"
#include "core/Gameplay.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/headless/Script.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlScreenCapture.h"
#include "platform/services/RecordedAnalytics.h"
#include "platform/services/RemoteConfigService.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/ShareSheet.h"
#include "scenes/GameScenes.h"
#include "scenes/GameState.h"
#include "tests/scenes/SceneTestSupport.h"

namespace vorlix::testing {

// The real gameplay scene in a headless session drawing offscreen, with the test versions of
// the analytics, the remote configuration's source and the share sheet, and the real capture.
class GameServicesTest : public ::testing::Test {
protected:
    GameServicesTest()
        : mCache(std::filesystem::temp_directory_path() /
                 ("vorlix-services-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(mCache);
        Paths::SetCacheDir(mCache);
        Gameplay::setModel(nullptr);
        auto config = std::make_unique<ServiceConfig>();
        config->shareLink = "https://vorlix.example.org/play";
        mEngine.AddSystem(std::move(config));
        mAnalytics = &mEngine.AddSystem(std::make_unique<RecordedAnalytics>());
        auto document = std::make_unique<FixedDocumentSource>(R"({"greeting": "hello"})");
        mDocument = document.get();
        mRemote = &mEngine.AddSystem(std::make_unique<RemoteConfigService>(std::move(document)));
        mSheet = &mEngine.AddSystem(std::make_unique<ScriptedShareSheet>());
        mEngine.AddSystem(std::make_unique<SdlScreenCapture>());
        mSession.scripts().AddStateProvider(&GameState::Write);
    }
    ~GameServicesTest() override {
        Gameplay::setModel(nullptr);
        Paths::SetCacheDir({});
        std::filesystem::remove_all(mCache);
    }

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
        mOut.str("");
        std::string error;
        EXPECT_TRUE(mSession.scripts().Run(Script::Parse(source), error)) << error;
        std::vector<nlohmann::json> states;
        std::istringstream lines(mOut.str());
        for (std::string line; std::getline(lines, line);) {
            states.push_back(nlohmann::json::parse(line));
        }
        return states;
    }
    nlohmann::json State() { return Run("state").at(0); }

    // Swipes the level in play's recorded solution.
    void PlaySolution() {
        const auto* solution = Gameplay::model() ? Gameplay::model()->solution() : nullptr;
        ASSERT_NE(solution, nullptr);
        std::string script;
        for (const Coords& move : *solution) {
            script += "swipe " + std::string(DirectionName(move)) + "\n";
        }
        Run(script);
    }

    // The engine analytics' events as "name value1" (or the name alone).
    std::vector<std::string> EngineEvents() const {
        std::vector<std::string> events;
        for (const auto& record : mAnalytics->Records(AnalyticsChannel::Engine)) {
            std::string event = record.event;
            for (const auto& [name, value] : record.params) {
                if (name == "value1") {
                    event += " " + std::to_string(std::get<std::int64_t>(value));
                }
            }
            events.push_back(event);
        }
        return events;
    }

    LogCapture mLog;  // first: the remote configuration's workers log until the engine is gone
    std::filesystem::path mCache;
    Engine mEngine;
    std::ostringstream mOut;
    HeadlessSession mSession{mEngine, SdlRenderer::Offscreen(540, 960),
                             HeadlessRunner::DEFAULT_FIXED_ELAPSED, mOut};
    RecordedAnalytics* mAnalytics = nullptr;
    FixedDocumentSource* mDocument = nullptr;
    RemoteConfigService* mRemote = nullptr;
    ScriptedShareSheet* mSheet = nullptr;
};

}  // namespace vorlix::testing
