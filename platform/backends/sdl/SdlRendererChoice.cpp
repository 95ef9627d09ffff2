#include "platform/backends/sdl/SdlRendererChoice.h"

#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/base/Log.h"

namespace vorlix {
namespace {

// Linux lists its graphics devices under /dev/dri; without one, GL can only be Mesa's
// software rasteriser, and loading it costs a start-up and tens of megabytes for nothing.
bool NoGraphicsDevice() {
#if defined(__linux__)
    return SDL_strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0 &&
           access("/dev/dri", F_OK) != 0;
#else
    return false;
#endif
}

}  // namespace

bool SdlRendererChoice::OnSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GL_RENDERER_NAME) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos ||
           text.find("softpipe") != std::string_view::npos ||
           text.find("Software Rasterizer") != std::string_view::npos;
}

bool SdlRendererChoice::IsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    return (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
           (info.name && std::strcmp(info.name, "software") == 0);
}

SDL_Renderer* SdlRendererChoice::ForWindow(SDL_Window* window, bool software) {
    SDL_Renderer* renderer = nullptr;
#if defined(__EMSCRIPTEN__)
    // The canvas's context: SDL's renderer needs no depth buffer, and a browser composites a
    // canvas with an alpha channel faster than one without (every pixel the renderer writes
    // stays opaque: it clears opaque and blends onto that).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
    if (!software && !NoGraphicsDevice()) {
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer != nullptr && OnSoftwareGl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!renderer) {
        // SDL would otherwise show the software renderer's surface through a GL texture
        // of its own, uploaded whole on every frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Log::Error(std::string("Renderer: cannot create a renderer for the window: ") +
                   SDL_GetError());
    }
    return renderer;
}

}  // namespace vorlix
