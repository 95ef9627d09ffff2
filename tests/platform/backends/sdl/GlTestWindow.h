#pragma once

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>

// A GL renderer on a hidden window for tests: SDL's offscreen driver (EGL) where there is no
// display, Mesa's software GL will do.

namespace vorlix {

// What SDL loads for GL, loaded first and never unloaded, so that what those libraries keep
// until the process ends is reported under their names (and suppressed) rather than as leaks
// of unknown code.
inline void KeepGlLibrariesLoaded() {
    for (const char* library : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "libGLESv2.so.2", "libgbm.so.1", "libglapi.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    }
}

// SDL's video for a GL window; false where there is none.
inline bool StartGlVideo() {
    if (std::getenv("DISPLAY") == nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    KeepGlLibrariesLoaded();
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    explicit GlWindow(int size) {
        window = SDL_CreateWindow("gl", 0, 0, size, size, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window != nullptr) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        }
    }
    ~GlWindow() {
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
};

}  // namespace vorlix
