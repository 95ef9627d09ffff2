/*
 * Executes parsed script commands one by one against a running engine, turning each into engine
 * frames, queued input or output. Run hands each command to Execute, and everything that touches
 * the window ends in Pointer, which queues one event and runs one frame. Tap, Drag and
 * PressDialogButton are built on it. Failures travel up as text, an empty string meaning success,
 * and Run puts the line number in front. Positions are window pixels with y down, while canvas
 * rectangles have y up, so CentreOf converts between them.
 */
#include "platform/backends/headless/ScriptRunner.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/device/Keyboard.h"
#include "platform/storage/PrefsStore.h"
#include "platform/base/QuotedText.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace vorlix {

namespace {

using Kind = ScriptCommand::Kind;

// Any name not matched here, not just "escape", becomes Key::Back, so spelling has to be checked
// before a command gets this far.
Key KeyNamed(const std::string& name) {
    if (name == "up")
        return Key::Up;
    if (name == "down")
        return Key::Down;
    if (name == "left")
        return Key::Left;
    if (name == "right")
        return Key::Right;
    if (name == "enter")
        return Key::Confirm;
    if (name == "tab")
        return Key::Tab;
    return Key::Back;  // "escape"
}

// Gives a unit vector, which the caller scales to the swipe's length. Any name but the first three
// counts as right.
Vector2 SwipeDirection(const std::string& name) {
    // Window pixels: y grows downward.
    if (name == "up")
        return {0.0f, -1.0f};
    if (name == "down")
        return {0.0f, 1.0f};
    if (name == "left")
        return {-1.0f, 0.0f};
    return {1.0f, 0.0f};
}

}  // namespace

// Both arguments are kept as references and must outlive this object.
ScriptRunner::ScriptRunner(HeadlessRunner& runner, std::ostream& out)
    : mRunner(runner), mOut(out) {}

bool ScriptRunner::Run(const Script& script, std::string& error) {
    if (!script.ok()) {
        error = "line " + std::to_string(script.error()->line) + ": " + script.error()->message;
        return false;
    }
    for (const ScriptCommand& command : script.commands()) {
        if (std::string problem = Execute(command); !problem.empty()) {
            error = "line " + std::to_string(command.line) + ": " + problem;
            return false;
        }
        // Tested after the command, so a quit ends the script early yet still counts as success,
        // with `error` left untouched.
        if (mRunner.engine().quitRequested()) {
            break;  // the game ended (the back key's "Yes", say): the rest has nothing to act on
        }
    }
    return true;
}

Vector2 ScriptRunner::WindowSize() const {
    if (const auto* draw = mRunner.engine().GetSystem<CanvasDrawSystem>()) {
        return draw->outputSize();
    }
    // Without a draw system there is no output to measure, so this portrait size stands in for
    // swipe origins and for flipping y in CentreOf.
    return {1080.0f, 1920.0f};
}

Vector2 ScriptRunner::CentreOf(const RectTransform& rect) const {
    const Rect bounds = rect.screenRect();  // y up
    // In a window 1920 high, a rect with y 100 and height 50 has its centre at 125 from the
    // bottom, so the result is 1920 - 125 = 1795 from the top.
    return {bounds.x + bounds.width * 0.5f, WindowSize().y - (bounds.y + bounds.height * 0.5f)};
}

std::string ScriptRunner::Pointer(PointerAction action, Vector2 position) {
    auto* events = mRunner.engine().GetSystem<EventSystem>();
    if (events == nullptr) {
        return "this session has no event system";
    }
    // The event is queued before the frame runs, so that this very frame can consume it. Two
    // events pushed ahead of one frame would lose the frame-per-event timing scripts rely on.
    events->input().Push({action, position});
    mRunner.RunFrame();
    return {};
}

std::string ScriptRunner::Tap(Vector2 position) {
    if (std::string problem = Pointer(PointerAction::Press, position); !problem.empty()) {
        return problem;
    }
    return Pointer(PointerAction::Release, position);
}

std::string ScriptRunner::FramesFor(double seconds, int& frames) const {
    // Bounded before any conversion: a count past the integer range would run nothing.
    const double count = std::ceil(seconds / mRunner.fixedElapsed() - 1e-9);
    // Written as a negated comparison so that NaN is refused too, since any comparison with NaN is
    // false.
    if (!(count <= Script::MAX_FRAMES)) {
        return std::to_string(seconds) + " seconds are more than " +
               std::to_string(static_cast<long>(Script::MAX_FRAMES)) + " frames";
    }
    frames = count > 0.0 ? static_cast<int>(count) : 0;
    return {};
}

std::string ScriptRunner::Drag(Vector2 from, Vector2 to, double seconds) {
    int frames = 0;
    // Checked before the press, so a drag that is too long fails without leaving the pointer held
    // down. The count itself is not used below.
    if (std::string problem = FramesFor(seconds, frames); !problem.empty()) {
        return problem;
    }
    if (std::string problem = Pointer(PointerAction::Press, from); !problem.empty()) {
        return problem;
    }
    // FramesFor has bounded the count, so the rounding cannot overflow.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds / mRunner.fixedElapsed())));
    for (int i = 1; i <= steps; ++i) {
        // Starts at 1/steps, as the press already covered `from`, and ends at 1, so the last move
        // reaches `to` before the release there.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        Pointer(PointerAction::Move, from + (to - from) * t);
    }
    return Pointer(PointerAction::Release, to);
}

std::string ScriptRunner::PressDialogButton(const std::string& title) {
    auto* dialogs = mRunner.engine().GetSystem<CanvasDialogs>();
    const DialogRequest* shown = dialogs != nullptr ? dialogs->current() : nullptr;
    if (shown == nullptr) {
        return "no dialog is shown";
    }
    const auto& buttons = shown->buttons;
    // The title must match exactly, case included; if two buttons share it, the first is taken.
    // Its index in the request is also the index given to ButtonAt.
    const auto found = std::find_if(buttons.begin(), buttons.end(),
                                    [&title](const DialogButton& b) { return b.title == title; });
    const Button* button =
        found != buttons.end()
            ? dialogs->ButtonAt(static_cast<std::size_t>(found - buttons.begin()))
            : nullptr;
    const RectTransform* rect = button != nullptr ? RectTransform::Of(button->gameObject()) : nullptr;
    if (rect == nullptr) {
        return "the dialog \"" + shown->title + "\" has no button " + QuotedText(title);
    }
    // Title and count are read before the tap, because its two frames may answer the dialog and
    // `shown` is not used after that. The count is what tells a tap that was taken from one that
    // was not.
    const std::string dialogTitle = shown->title;
    const std::uint64_t answered = dialogs->answeredCount();
    if (std::string problem = Tap(CentreOf(*rect)); !problem.empty()) {
        return problem;
    }
    if (dialogs->answeredCount() == answered) {
        return "the button " + QuotedText(title) + " of the dialog \"" + dialogTitle +
               "\" did not take the tap";
    }
    if (!mRunner.engine().quitRequested()) {
        mRunner.RunFrame();
    }
    return {};
}

std::string ScriptRunner::Execute(const ScriptCommand& command) {
    Engine& engine = mRunner.engine();
    const std::vector<double>& n = command.numbers;
    // Reads a point from two neighbouring numbers without a bounds check, so a command must carry
    // as many numbers as its case uses.
    const auto at = [&n](std::size_t i) {
        return Vector2{static_cast<float>(n[i]), static_cast<float>(n[i + 1])};
    };
    switch (command.kind) {
        case Kind::Frames:
            // The quit flag is tested before each frame, so a long count stops as soon as the game
            // ends. A count of 0 runs nothing.
            for (int i = 0; i < static_cast<int>(n[0]) && !engine.quitRequested(); ++i) {
                mRunner.RunFrame();
            }
            return {};
        case Kind::Wait: {
            int frames = 0;
            if (std::string problem = FramesFor(n[0], frames); !problem.empty()) {
                return problem;
            }
            mRunner.Run(frames);
            return {};
        }
        case Kind::Press:
            return Pointer(PointerAction::Press, at(0));
        case Kind::Move:
            return Pointer(PointerAction::Move, at(0));
        case Kind::Release:
            return Pointer(PointerAction::Release, at(0));
        case Kind::Tap:
            return Tap(at(0));
        case Kind::Drag:
            // A fifth number is the optional duration; with four the default applies.
            return Drag(at(0), at(2), n.size() == 5 ? n[4] : DEFAULT_DRAG_SECONDS);
        case Kind::Click: {
            GameObject* object = engine.FindObject(command.text, false);
            const RectTransform* rect =
                object != nullptr ? object->GetComponent<RectTransform>() : nullptr;
            if (rect == nullptr) {
                return "no active object named " + QuotedText(command.text) + " on the canvas";
            }
            return Tap(CentreOf(*rect));
        }
        case Kind::Swipe: {
            const Vector2 from = mSwipeOrigin ? mSwipeOrigin() : WindowSize() * 0.5f;
            const auto* device = engine.GetSystem<Device>();
            // The length follows the display's density, so a swipe covers the same physical
            // distance everywhere: at 160 dpi it is 0.8 * 160 = 128 pixels. From (540, 960), "up"
            // then ends at (540, 832).
            const float length = SWIPE_INCHES * (device ? device->dpi() : Device::FALLBACK_DPI);
            return Drag(from, from + SwipeDirection(command.text) * length, DEFAULT_DRAG_SECONDS);
        }
        case Kind::Key: {
            auto* keyboard = engine.GetSystem<Keyboard>();
            if (keyboard == nullptr) {
                return "this session has no keyboard";
            }
            // Pressed before the frame, so that the frame run next can see the key.
            keyboard->Press(KeyNamed(command.text));
            mRunner.RunFrame();
            return {};
        }
        case Kind::Dialog:
            return PressDialogButton(command.text);
        case Kind::Shot:
            if (mRenderer == nullptr) {
                return "this session draws nothing to take a shot of";
            }
            if (!mRenderer->SavePng(command.text)) {
                return "the shot could not be written to " + QuotedText(command.text, 200);
            }
            return {};
        case Kind::State:
            mOut << State().dump() << '\n';
            // Flushed at once so that a program reading the output gets the line while the session
            // goes on.
            mOut.flush();
            return {};
    }
    // Every Kind returns from its case; this is reached only by a value that has none.
    return "unknown command";
}

nlohmann::json ScriptRunner::State() const {
    return StateOf(mRunner.engine(), mProviders);
}

nlohmann::json ScriptRunner::StateOf(const Engine& engine,
                                     const std::vector<StateProvider>& providers) {
    nlohmann::json state;
    state["frame"] = engine.frameCount();
    state["time"] = engine.time().gameTime();
    state["scene"] = engine.activeScene().name();
    const auto* events = engine.GetSystem<EventSystem>();
    state["events"] = events != nullptr && events->enabled();
    // Made an object explicitly, so that empty preferences print as {} and not as null.
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& [key, value] : engine.prefs().entries()) {
        // The visitor stores each value under its own type, so numbers stay numbers in the JSON.
        // `key` is captured through an initialiser because C++17 does not let a lambda capture a
        // structured binding directly.
        std::visit([&prefs, &key = key](const auto& v) { prefs[key] = v; }, value);
    }
    state["prefs"] = std::move(prefs);
    // Providers run last and in the order they were added, so one can read or replace the keys set
    // above, or those of an earlier provider.
    for (const StateProvider& provider : providers) {
        provider(state);
    }
    return state;
}

}  // namespace vorlix
