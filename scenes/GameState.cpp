#include "scenes/GameState.h"

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"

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
    // No screen swap and no swipe input exist in this build yet; both report what is true.
    state["animating"] = false;
    state["swipes"] = false;
}

}  // namespace vorlix
