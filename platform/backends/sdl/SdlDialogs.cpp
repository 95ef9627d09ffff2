/*
 * Carries a dialog through three steps that run at different times: Show queues it, ShowPending
 * presents the queue and keeps the callback of each pressed button, and OnInput runs those
 * callbacks. Two lists link the steps, mQueued for boxes and mAnswered for callbacks, and each is
 * moved out before it is walked. ShowPending must run before the OnInput that is to deliver its
 * answers.
 */
#include "platform/backends/sdl/SdlDialogs.h"

#include <utility>

#include "platform/base/Log.h"

namespace vorlix {

SdlDialogs::SdlDialogs(SDL_Window* parent, Presenter presenter) : mParent(parent) {
    setPresenter(std::move(presenter));
}

void SdlDialogs::setPresenter(Presenter presenter) {
    mPresenter = std::move(presenter);
    // An empty presenter, the constructor's default, selects the real SDL box, so ShowPending can
    // call mPresenter unchecked.
    if (!mPresenter) {
        mPresenter = [](const SDL_MessageBoxData& data, int& buttonId) {
            return SDL_ShowMessageBox(&data, &buttonId);
        };
    }
}

void SdlDialogs::Show(std::string title, std::string message, std::vector<DialogButton> buttons) {
    // Must come before queuing: ShowPending takes front() and back() of the buttons, which need at
    // least one.
    GiveDefaultButton(title, buttons);
    mQueued.push_back({std::move(title), std::move(message), std::move(buttons)});
}

bool SdlDialogs::ShowPending() {
    if (mQueued.empty()) {
        return false;
    }
    // A Show made while a box is open goes into the emptied mQueued and waits for the next
    // ShowPending.
    std::vector<DialogRequest> queued = std::move(mQueued);
    mQueued.clear();
    for (const DialogRequest& dialog : queued) {
        std::vector<SDL_MessageBoxButtonData> buttons(dialog.buttons.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // The id is the button's index, so id 1 picks buttons[1] below, and -1 is free to mean
            // no choice.
            buttons[i].buttonid = static_cast<int>(i);
            buttons[i].text = dialog.buttons[i].title.c_str();
        }
        // Return picks the first button, Escape the last (a lone button takes both).
        buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        data.window = mParent;
        data.title = dialog.title.c_str();
        data.message = dialog.message.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();

        int chosen = -1;
        if (mPresenter(data, chosen) != 0) {
            Log::Error("Dialog \"" + dialog.title + "\" cannot be shown (" + SDL_GetError() +
                       "); no button was pressed");
            continue;
        }
        if (chosen < 0 || chosen >= static_cast<int>(dialog.buttons.size())) {
            Log::Info("Dialog \"" + dialog.title + "\" was closed without a choice");
            continue;
        }
        if (const auto& onPress = dialog.buttons[static_cast<std::size_t>(chosen)].onPress) {
            mAnswered.push_back(onPress);
        }
    }
    return true;
}

void SdlDialogs::OnInput(Engine&) {
    if (mAnswered.empty()) {
        return;
    }
    std::vector<std::function<void()>> answered = std::move(mAnswered);
    mAnswered.clear();
    for (const auto& callback : answered) {
        RunAnswer(callback);
    }
}

}  // namespace vorlix
