#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Vector2.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/headless/Script.h"
#include "platform/ui/PointerInput.h"

namespace vorlix {

class RectTransform;
class Renderer;

// Plays a session script on the headless engine: pointer commands go through the real event
// system, keys through the keyboard, a dialog's button is tapped where the canvas dialogs draw
// it, shots are taken from the renderer, and `state` prints one line of JSON.
//
// Pointer commands take one frame per event (a tap is a press frame and a release frame), so
// what a script does reaches the game exactly as a player's input would.
class ScriptRunner {
public:
    // Adds the game's own keys to a `state` line.
    using StateProvider = std::function<void(nlohmann::json& state)>;

    static constexpr double DEFAULT_DRAG_SECONDS = 0.25;
    // A swipe is a drag of this length, in inches of the display, over DEFAULT_DRAG_SECONDS.
    static constexpr float SWIPE_INCHES = 0.8f;

    ScriptRunner(HeadlessRunner& runner, std::ostream& out);

    void setRenderer(Renderer* renderer) { mRenderer = renderer; }
    void AddStateProvider(StateProvider provider) { mProviders.push_back(std::move(provider)); }
    // Where a swipe starts, in window pixels; the middle of the window unless set.
    void setSwipeOrigin(std::function<Vector2()> origin) { mSwipeOrigin = std::move(origin); }

    // Runs the commands in order. A command that cannot be carried out stops the script with
    // "line N: what" in `error`; the result is false then.
    bool Run(const Script& script, std::string& error);

    // The `state` line as JSON.
    nlohmann::json State() const;
    // The same line for any engine (the page's script asks the browser's game for it).
    static nlohmann::json StateOf(const Engine& engine, const std::vector<StateProvider>& providers);

private:
    // What went wrong, or empty.
    std::string Execute(const ScriptCommand& command);
    std::string Pointer(PointerAction action, Vector2 position);
    // A press and a release at one place, a frame each.
    std::string Tap(Vector2 position);
    std::string Drag(Vector2 from, Vector2 to, double seconds);
    // Taps the button titled `title` on the dialog on screen, then runs the frame its answer
    // takes effect in.
    std::string PressDialogButton(const std::string& title);
    // The frames `seconds` of game time take, or why they are too many.
    std::string FramesFor(double seconds, int& frames) const;
    Vector2 WindowSize() const;
    // The window pixel at the centre of `rect`.
    Vector2 CentreOf(const RectTransform& rect) const;

    HeadlessRunner& mRunner;
    std::ostream& mOut;
    Renderer* mRenderer = nullptr;
    std::vector<StateProvider> mProviders;
    std::function<Vector2()> mSwipeOrigin;
};

}  // namespace vorlix
