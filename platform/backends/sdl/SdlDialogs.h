#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/device/Dialogs.h"

namespace vorlix {

// Native alert dialogs through SDL_ShowMessageBox. The box blocks while it is open, so it is
// never opened inside a frame: Show queues it, the application shows the queued boxes
// between frames (ShowPending), and the chosen button's callback runs in the input step of
// the next frame, like any other input. A box closed without a choice, or one that cannot be
// shown, runs no callback (logged).
class SdlDialogs : public Dialogs {
public:
    // Shows a box and sets the chosen button's id (-1 for none); returns SDL_ShowMessageBox's
    // result. Replaceable for tests, which have no display.
    using Presenter = std::function<int(const SDL_MessageBoxData& data, int& buttonId)>;


    explicit SdlDialogs(SDL_Window* parent = nullptr, Presenter presenter = {});

    void setPresenter(Presenter presenter);

    void Show(std::string title, std::string message, std::vector<DialogButton> buttons) override;

    // Dialogs waiting to be shown.
    std::size_t pendingCount() const { return mQueued.size(); }
    // Shows the queued dialogs one after another; true when any was shown. Call between
    // frames: it blocks until each is answered.
    bool ShowPending();

    void OnInput(Engine& engine) override;

private:
    SDL_Window* mParent;
    Presenter mPresenter;
    std::vector<DialogRequest> mQueued;
    std::vector<std::function<void()>> mAnswered;  // callbacks due in the next input step
};

}  // namespace vorlix
