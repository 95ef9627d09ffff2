#pragma once

#include <SDL.h>

namespace vorlix {

// Keeps a window destroyed from outside (`xdotool windowclose`, a crashed window manager)
// from taking the process with it. Xlib's default error handler exits on the BadWindow
// errors SDL then meets; this one notes the window as gone and lets the application end
// cleanly. Installed only on X11; elsewhere it does nothing.
class SdlX11Guard {
public:
    explicit SdlX11Guard(SDL_Window* window);
    ~SdlX11Guard();
    SdlX11Guard(const SdlX11Guard&) = delete;
    SdlX11Guard& operator=(const SdlX11Guard&) = delete;

    // True when the event was the window's own destruction notice (or other raw X traffic
    // the guard asked SDL for): the caller drops it.
    bool Handle(const SDL_Event& event);
    // The X server no longer has the window.
    bool windowGone() const;
    // Waits for the X server to answer everything sent so far, so that errors about the
    // window reach this guard and not the default handler. Call before SDL closes the
    // display.
    void Sync();
};

}  // namespace vorlix
