#include "scenes/GameState.h"

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "input/SwipeController.h"
#include "platform/Engine.h"
#include "ui/ScreenContainer.h"

namespace vorlix {

void GameState::Write(nlohmann::json& state) {
    const auto& model = Gameplay::model();
    nlohmann::json board = nlohmann::json::array();
    if (model) {
        std::istringstream rows(model->map().Dump());
        for (std::string row; std::getline(rows, row);) {
            board.push_back(row);
        }
    }
    state["level"] = model ? nlohmann::json(model->levelID()) : nlohmann::json(nullptr);
    state["board"] = std::move(board);
    state["fillRate"] = model ? model->map().fillRate() : 0.0f;
    // Looked up, not through Instance(): reading the state must not create anything.
    const Engine* engine = Engine::Current();
    const auto* container = engine ? engine->FindObjectOfType<ScreenContainer>() : nullptr;
    state["animating"] = container != nullptr && container->isAnimating();
    const auto* swipes = engine ? engine->FindObjectOfType<SwipeController>() : nullptr;
    state["swipes"] = swipes != nullptr && swipes->isActiveAndEnabled();
}

}  // namespace vorlix
