/*
 * Takes a snapshot of the running game as JSON, for a session that has no other view of it. Values
 * come from three places: the hub's current model, components found in the loaded scene, and
 * systems registered with the engine. Any of these may be absent, so each pointer is tested before
 * use and its keys fall back to null, false, 0 or an empty list. The top-level keys are therefore
 * present whichever scene is running.
 */
#include "scenes/GameState.h"

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "hints/HintsModel.h"
#include "hints/HintsView.h"
#include "input/SwipeController.h"
#include "platform/device/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/services/games/GameServices.h"
#include "platform/services/games/OnlineGameServices.h"
#include "platform/services/remote/RemoteConfigService.h"
#include "services/AndroidCloudSaveAdapter.h"
#include "services/SaveGameService.h"
#include "services/ShareService.h"
#include "services/SoundController.h"
#include "ui/LevelButtons.h"
#include "ui/ScreenContainer.h"
#include "ui/UIView.h"

namespace vorlix {

// The returned function holds a reference, so `engine` must outlive it. Each call reads the state
// afresh.
std::function<void(nlohmann::json&)> GameState::Provider(const Engine& engine) {
    return [&engine](nlohmann::json& state) { Write(engine, state); };
}

void GameState::Write(const Engine& engine, nlohmann::json& state) {
    const auto& model = Gameplay::model();
    nlohmann::json board = nlohmann::json::array();
    if (model) {
        // The dump is text with one board row per line. "ab\ncd\n" becomes ["ab", "cd"]: getline
        // drops the line ends, and a final one adds no empty row. Without a model the board stays
        // an empty array, not null.
        std::istringstream rows(model->map().Dump());
        for (std::string row; std::getline(rows, row);) {
            board.push_back(row);
        }
    }
    state["level"] = model ? nlohmann::json(model->levelID()) : nlohmann::json(nullptr);
    state["board"] = std::move(board);
    state["fillRate"] = model ? model->map().fillRate() : 0.0f;
    // Looked up, not through Instance(): reading the state must not create anything.
    const auto* container = engine.FindObjectOfType<ScreenContainer>();
    state["animating"] = container != nullptr && container->isAnimating();
    const auto* swipes = engine.FindObjectOfType<SwipeController>();
    // A disabled controller reports false, just as a missing one does.
    state["swipes"] = swipes != nullptr && swipes->isActiveAndEnabled();

    const auto* view = engine.FindObjectOfType<UIView>();
    // The view can exist without a selector, so both are tested; in either case the selector's
    // level reads 0.
    const LevelButtons* selector = view ? view->levelButtons() : nullptr;
    state["hud"] = {
        {"menuVisible", view != nullptr && view->menuVisible()},
        {"winState", view != nullptr && view->isInWinState()},
        {"selectorLevel", selector ? selector->levelID() : 0},
    };
    const auto* hints = engine.FindObjectOfType<HintsModel>();
    const auto* strip = engine.FindObjectOfType<HintsView>();
    // Without a hints model, `correct` is true while the other values are false or 0: with no
    // hints there is no path to have left.
    state["hints"] = {
        {"available", hints != nullptr && hints->isAvailable()},
        {"visible", strip != nullptr && strip->isVisible()},
        {"currentMove", hints ? hints->currentMove() : 0},
        {"correct", hints == nullptr || hints->isCorrect()},
    };
    const auto* sound = engine.FindObjectOfType<SoundController>();
    state["sound"] = sound != nullptr && sound->cached();

    const auto* games = engine.GetSystem<GameServices>();
    const auto lastScore = games ? games->lastReportedScore() : std::nullopt;
    // An empty result passes down the chain: no services, no saved data under this name or no
    // level in that data all end as a null `cloudLevel`.
    const auto cloudData = games ? games->Peek(SaveGameService::SAVED_GAME_NAME) : std::nullopt;
    const auto cloudLevel = cloudData ? AndroidCloudSaveAdapter::LevelOf(*cloudData) : std::nullopt;
    // Indexing with a new key creates the nested object, and later lines add to it key by key.
    // Assigning a whole object to `services` further down would drop what is already there.
    state["services"]["signedIn"] = games != nullptr && games->authenticated();
    state["services"]["leaderboardOpen"] = games != nullptr && games->leaderboardOpen();
    state["services"]["lastScore"] =
        lastScore ? nlohmann::json(*lastScore) : nlohmann::json(nullptr);
    state["services"]["cloudLevel"] =
        cloudLevel ? nlohmann::json(*cloudLevel) : nlohmann::json(nullptr);
    // The online server's side, when the services are the online ones.
    if (const auto* online = engine.GetSystem<OnlineGameServices>()) {
        // Kept as one local copy, so all the values below come from the same call.
        const OnlineGameServices::Status status = online->status();
        const auto optional = [](const std::optional<std::int64_t>& value) {
            return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
        };
        state["services"]["online"] = {
            {"url", status.url},
            {"account", optional(status.account)},
            {"rank", optional(status.rank)},
            {"pendingProofs", status.pendingProofs},
            {"pendingSaves", status.pendingSaves},
            {"pendingEvents", status.pendingEvents ? nlohmann::json(*status.pendingEvents)
                                                   : nlohmann::json(nullptr)},
        };
    } else {
        // Written out as null so that the key exists with the local services too.
        state["services"]["online"] = nullptr;
    }
    const auto* dialogs = engine.GetSystem<Dialogs>();
    const DialogRequest* shown = dialogs ? dialogs->current() : nullptr;
    // A braced list of pairs that each start with a string becomes a JSON object, here with the
    // keys `title` and `message`.
    state["dialog"] = shown ? nlohmann::json{{"title", shown->title}, {"message", shown->message}}
                            : nlohmann::json(nullptr);
    const auto* share = engine.FindObjectOfType<ShareService>();
    // The last result is read only once something has been shared; with a count of 0 it is null,
    // so it can't be taken for a real outcome.
    state["services"]["shares"] = {
        {"count", share ? share->shareCount() : 0},
        {"lastResult", share && share->shareCount() > 0 ? nlohmann::json(share->lastResult())
                                                        : nlohmann::json(nullptr)},
    };
    const auto* remote = engine.GetSystem<RemoteConfigService>();
    state["services"]["fetches"] = remote ? remote->fetchCount() : 0;
    state["services"]["activations"] = remote ? remote->activationCount() : 0;
}

}  // namespace vorlix
