/*
 * Checks the keyboard every frame and turns each press of the back key into an exit dialog, whose
 * answer either asks the engine to quit or just writes a log line.
 */
#include "input/BackButtonHandler.h"

#include <vector>

#include "platform/device/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"

namespace vorlix {

void BackButtonHandler::OnFrame() {
    const Keyboard* keyboard = engine().GetSystem<Keyboard>();
    if (keyboard == nullptr) {
        return;
    }
    for (int i = 0; i < keyboard->PressCount(Key::Back); ++i) {
        OnBackButton();
    }
}

void BackButtonHandler::OnBackButton() {
    Dialogs* dialogs = engine().GetSystem<Dialogs>();
    if (dialogs == nullptr) {
        Log::Error("BackButtonHandler: no dialogs on this platform; the exit dialog is not shown");
        return;
    }
    // The dialog may be answered after this component is gone: the callbacks hold the engine.
    Engine* owner = &engine();
    std::vector<DialogButton> buttons;
    // Captures the bare engine pointer, so the engine must outlive the dialog.
    buttons.push_back({mTexts.yes, [owner] { owner->RequestQuit(); }});
    // This handler stops nothing to ask its question, so there is nothing to resume.
    buttons.push_back({mTexts.no, [] { Log::Info(NO); }});
    dialogs->Show(mTexts.title, mTexts.message, std::move(buttons));
}

}  // namespace vorlix
