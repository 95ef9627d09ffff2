#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/base/Log.h"
#include "platform/base/Color.h"

namespace vorlix {

struct DialogButton {
    std::string title;
    std::function<void()> onPress;  // may be empty
};

// One dialog asked for: what Show was given.
struct DialogRequest {
    std::string title;
    std::string message;
    std::vector<DialogButton> buttons;
};

// The colours a dialog drawn by the game is shown in; the game sets them to the level's.
struct DialogColors {
    Color panel = Color::Hex(0x1E2A2E);
    Color text = Color::White();
    Color button = Color::White();
    Color buttonText = Color::Hex(0x1E2A2E);

    bool operator==(const DialogColors&) const = default;
};

// Alert dialogs: a title, a message and buttons, each with its callback. Shown without
// blocking the frame; a button's callback runs on the main thread in a later frame.
class Dialogs : public EngineSystem {
public:
    // The title given to the one button of a dialog shown with none.
    static constexpr const char* DEFAULT_BUTTON = "OK";

    virtual void Show(std::string title, std::string message,
                      std::vector<DialogButton> buttons) = 0;
    // Dialogs that are not drawn by the game ignore the colours.
    virtual void SetColors(const DialogColors&) {}
    // The dialog on screen, or none (a native box cannot be looked into).
    virtual const DialogRequest* current() const { return nullptr; }

protected:
    // A dialog needs a button to be closed with: one without gets DEFAULT_BUTTON (logged).
    static void GiveDefaultButton(const std::string& title, std::vector<DialogButton>& buttons) {
        if (buttons.empty()) {
            Log::Warning("Dialog \"" + title + "\" has no buttons; it gets \"" + DEFAULT_BUTTON +
                         "\"");
            buttons.push_back({DEFAULT_BUTTON, {}});
        }
    }

    // Runs a pressed button's callback; one that fails is logged and must not swallow the
    // answers after it.
    static void RunAnswer(const std::function<void()>& onPress) {
        if (!onPress) {
            return;
        }
        try {
            onPress();
        } catch (const std::exception& exception) {
            Log::Error(std::string("Dialog button failed: ") + exception.what());
        } catch (...) {
            Log::Error("Dialog button failed");
        }
    }
};

}  // namespace vorlix
