/*
 * Swaps in a process-wide Xlib error handler for one window and records in a single static state
 * that the X server has lost it. Two paths set that record: an Xlib error naming the window, and
 * the DestroyNotify that SDL passes on as a raw system event. The constructor fills the state; the
 * destructor drains late errors, restores the earlier handler and clears it. A null display means
 * nothing is installed. Built without X11, the methods do nothing and the window never counts as
 * gone.
 */
#include "platform/backends/sdl/SdlX11Guard.h"

#include <SDL_syswm.h>

#include "platform/base/Log.h"

namespace vorlix {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Xlib has one error handler per process, so the guard's state is too.
struct GuardState {
    Display* display = nullptr;
    Window window = 0;
    bool gone = false;
    XErrorHandler previous = nullptr;
};

GuardState& State() {
    static GuardState state;
    return state;
}

int OnXError(Display* display, XErrorEvent* error) {
    GuardState& state = State();
    // Until the loss only an error naming the window counts; afterwards errors on this display are
    // swallowed whatever they name, since follow-on failures may concern other resources.
    if (state.display == display && (error->resourceid == state.window || state.gone)) {
        if (!state.gone) {
            Log::Info("The window was destroyed from outside; ending");
        }
        state.gone = true;
        return 0;
    }
    return state.previous ? state.previous(display, error) : 0;
}

}  // namespace

SdlX11Guard::SdlX11Guard(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads the version to know the struct's layout, so it must be set before
    // the call.
    SDL_VERSION(&info.version);
    GuardState& state = State();
    if (window == nullptr || state.display != nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    state.display = info.info.x11.display;
    state.window = info.info.x11.window;
    state.gone = false;
    // The handler reads the fields above, so they are filled before it is installed.
    state.previous = XSetErrorHandler(&OnXError);
    // The destruction notice comes only as a raw X event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

SdlX11Guard::~SdlX11Guard() {
    GuardState& state = State();
    if (state.display == nullptr) {
        return;
    }
    // Comes first because it needs the stored display and must run while OnXError is still
    // installed.
    Sync();
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    XSetErrorHandler(state.previous);
    state = GuardState{};
}

bool SdlX11Guard::Handle(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT) {
        return false;
    }
    GuardState& state = State();
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == state.window && state.window != 0) {
        // OnXError may have noticed the loss already; whichever path is first logs it, the other
        // stays silent.
        if (!state.gone) {
            Log::Info("The window was destroyed from outside; ending");
        }
        state.gone = true;
    }
    return true;
}

bool SdlX11Guard::windowGone() const { return State().gone; }

void SdlX11Guard::Sync() {
    if (Display* display = State().display) {
        XSync(display, False);
    }
}

#else

SdlX11Guard::SdlX11Guard(SDL_Window*) {}
SdlX11Guard::~SdlX11Guard() = default;
bool SdlX11Guard::Handle(const SDL_Event&) { return false; }
bool SdlX11Guard::windowGone() const { return false; }
void SdlX11Guard::Sync() {}

#endif

}  // namespace vorlix
