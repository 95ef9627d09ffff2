#pragma once

#include <SDL.h>

namespace vorlix {

// Which SDL renderer draws a window. On a software GL (Mesa's rasteriser, as under Xvfb or on
// a machine without a graphics driver) SDL's software renderer draws the same frame for less,
// into the window's own surface, which keeps its pixels: frames at rest are then drawn and
// shown only where they change.
class SdlRendererChoice {
public:
    // Accelerated with vsync where there is real GL, else software; `software` forces the
    // software renderer. Null (and an error in the log) on failure.
    static SDL_Renderer* ForWindow(SDL_Window* window, bool software);
    // Whether `renderer` is SDL's software renderer.
    static bool IsSoftware(SDL_Renderer* renderer);
    // Whether `renderer` is SDL's GL renderer on Mesa's software rasteriser.
    static bool OnSoftwareGl(SDL_Renderer* renderer);
};

}  // namespace vorlix
