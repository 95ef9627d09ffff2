#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Gameplay.h"
#include "flow/GameflowController.h"
#include "levels/HandcraftedLevels.h"
#include "levels/LevelSolver.h"
#include "platform/device/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/backends/headless/HeadlessSession.h"
#include "platform/backends/headless/Script.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameplayHud.h"

namespace vorlix::testing {

// A player (or a cat on the keyboard) at the real gameplay scene of a scripted headless
// session: random drags (some cut off by a restart), taps, arrow keys, the back key,
// selector holds and restarts, the level's solution now and then (solved here for the
// handcrafted levels, which carry none); with `services`, also
// shares, sign-in and sign-out, the leaderboard opened and closed and the sound toggled.
class Monkey {
public:
    Monkey(Engine& engine, HeadlessSession& session, std::ostringstream& out, unsigned seed,
           bool services = false)
        : mEngine(engine), mSession(session), mOut(out), mRandom(seed), mServices(services) {}

    void Run(const std::string& source) {
        std::string error;
        ASSERT_TRUE(mSession.scripts().Run(Script::Parse(source), error)) << error << "\n"
                                                                          << source;
    }
    nlohmann::json State() {
        mOut.str("");
        Run("state");
        return nlohmann::json::parse(mOut.str());
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    void Act() {
        static const char* const KEYS[] = {"up", "down", "left", "right"};
        switch (Pick(0, mServices ? 13 : 9)) {
            case 0:
            case 1:
                Run("drag " + Point() + " " + Point() + " " + std::to_string(Pick(0, 30) / 60.0));
                break;
            case 2: {  // a drag that a restart's fold cuts off
                Run("press 270 480\nmove 270 470\nmove " + Point());
                GameflowController::Instance().Restart();
                Run("move " + Point() + "\nrelease " + Point());
                break;
            }
            case 3:
            case 4:
                Run("tap " + Point());
                break;
            case 5:
                Run(std::string("key ") + KEYS[Pick(0, 3)]);
                break;
            case 6:  // the back key, answered "No"
                Run("key escape");
                if (Dialog() != nullptr) {
                    PressDialogButton("No");
                }
                break;
            case 7: {  // a selector tap or hold, or the restart and hints controls
                const bool menu = State()["hud"]["menuVisible"];
                const char* arrow = Pick(0, 1) ? "LevelLeftButton" : "LevelRightButton";
                if (menu && Pick(0, 1)) {
                    const std::string at = At(arrow);
                    Run("press " + at + "\nwait " + (Pick(0, 1) ? "0.6" : "0.1") + "\nrelease " +
                        at);
                } else {
                    Run(std::string("click ") + (Pick(0, 1) ? GameplayHud::RESTART_BUTTON
                                                            : GameplayHud::HINTS_BUTTON));
                }
                break;
            }
            case 8:
                PlaySolution();
                break;
            case 9:
                Run(std::string("swipe ") + KEYS[Pick(0, 3)]);
                break;
            case 10:
                Run(std::string("click ") + GameplayHud::SHARE_BUTTON);
                break;
            case 11:  // sign in or out, whatever the game asks answered at random
                Run(std::string("click ") + GameplayHud::SIGN_IN_TOGGLE + "\nframes 2");
                AnswerDialog();
                break;
            case 12:  // the leaderboard, looked at for a moment and closed by the back key
                Run(std::string("click ") + GameplayHud::LEADERBOARD_BUTTON + "\nframes " +
                    std::to_string(Pick(1, 30)));
                AnswerDialog();
                if (State()["services"]["leaderboardOpen"] == true) {
                    Run("key escape");  // the back key closes it, and goes no further
                }
                break;
            default:
                Run(std::string("click ") + GameplayHud::SOUND_TOGGLE);
                break;
        }
    }

    // The level's solution by keys, after a random pause (as far as it goes).
    void PlaySolution() {
        const std::vector<Coords>* solution = Solution();
        if (solution == nullptr) {
            return;
        }
        static const char* const NAMES[] = {"up", "down", "left", "right"};
        static const Coords DIRECTIONS[] = {Coords::up, Coords::down, Coords::left,
                                            Coords::right};
        std::string keys;
        for (Coords move : *solution) {
            for (int d = 0; d < 4; ++d) {
                if (DIRECTIONS[d] == move) {
                    keys += std::string("key ") + NAMES[d] + "\n";
                }
            }
        }
        Run("frames " + std::to_string(Pick(0, 40)) + "\n" + keys);
    }

private:
    // The level's recorded solution; a handcrafted level carries none, so its layout is
    // solved once, on a copy nobody listens to.
    const std::vector<Coords>* Solution() {
        const auto& model = Gameplay::model();
        if (!model) {
            return nullptr;
        }
        if (model->solution() != nullptr) {
            return model->solution();
        }
        auto found = mSolved.find(model->levelID());
        if (found == mSolved.end()) {
            std::vector<Coords> moves;
            if (const auto copy = HandcraftedLevels::Create(model->levelID())) {
                moves = LevelSolver::Solve(*copy).solution;
            }
            found = mSolved.emplace(model->levelID(), std::move(moves)).first;
        }
        return found->second.empty() ? nullptr : &found->second;
    }

    const DialogRequest* Dialog() const {
        const auto* dialogs = mEngine.GetSystem<Dialogs>();
        return dialogs != nullptr ? dialogs->current() : nullptr;
    }
    // The dialog's buttons take taps only while the game has the event system on (it is off
    // during a fold or the win mark, in the window too): wait for it as a player would.
    void PressDialogButton(const std::string& title) {
        const auto* events = mEngine.GetSystem<EventSystem>();
        for (int i = 0; i < 600 && events != nullptr && !events->enabled(); ++i) {
            mSession.runner().RunFrame();
        }
        Run("dialog " + title);
    }
    void AnswerDialog() {
        if (const auto* shown = Dialog(); shown != nullptr && !shown->buttons.empty()) {
            const auto& buttons = shown->buttons;
            PressDialogButton(
                buttons[static_cast<std::size_t>(Pick(0, static_cast<int>(buttons.size()) - 1))]
                    .title);
        }
    }

    std::string Point() {
        return std::to_string(Pick(0, 539)) + " " + std::to_string(Pick(0, 959));
    }
    // The window pixel at the centre of the named element, as "X Y".
    std::string At(const std::string& name) {
        GameObject* object = mEngine.FindObject(name, false);
        const RectTransform* rect =
            object != nullptr ? object->GetComponent<RectTransform>() : nullptr;
        if (rect == nullptr) {
            return "270 480";
        }
        const Rect bounds = rect->screenRect();  // y up
        const float height = mEngine.GetSystem<CanvasDrawSystem>()->outputSize().y;
        return std::to_string(bounds.x + bounds.width * 0.5f) + " " +
               std::to_string(height - (bounds.y + bounds.height * 0.5f));
    }

    Engine& mEngine;
    HeadlessSession& mSession;
    std::ostringstream& mOut;
    std::mt19937 mRandom;
    bool mServices;
    std::map<std::int32_t, std::vector<Coords>> mSolved;
};

}  // namespace vorlix::testing
