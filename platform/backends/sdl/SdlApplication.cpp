#include "platform/backends/sdl/SdlApplication.h"

#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"

namespace vorlix {
namespace {

constexpr int DEFAULT_WIDTH = 540;
constexpr int DEFAULT_HEIGHT = 960;
// Room left for the window's title bar when the window is fitted to the display.
constexpr int DECORATION_MARGIN = 64;
constexpr int MIN_WINDOW_WIDTH = 180;

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Without XDG_RUNTIME_DIR no Wayland compositor can be reached, and trying prints
// libwayland's own complaint on standard error: leave Wayland out of SDL's search then.
void SkipUnreachableWayland() {
    if (SDL_getenv("SDL_VIDEODRIVER") || SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        return;
    }
    const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool reachable =
        (runtimeDir && *runtimeDir) || (wayland && *wayland == '/');
    if (!reachable) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
    }
}

// SDL opens an X input method for the window, and Xlib's own one first reads the locale's
// whole compose table (thousands of lines: a fifth of a window's start). The game reads keys,
// never composed text, so SDL's video start sees an empty table; the player's own setting is
// put back straight after, for whatever the game starts later (a browser for a link).
class EmptyComposeTable {
public:
    EmptyComposeTable() {
        if (const char* own = std::getenv(VARIABLE)) {
            mOwn = own;
        }
        setenv(VARIABLE, "/dev/null", 1);
    }
    ~EmptyComposeTable() {
        if (mOwn) {
            setenv(VARIABLE, mOwn->c_str(), 1);
        } else {
            unsetenv(VARIABLE);
        }
    }
    EmptyComposeTable(const EmptyComposeTable&) = delete;
    EmptyComposeTable& operator=(const EmptyComposeTable&) = delete;

private:
    static constexpr const char* VARIABLE = "XCOMPOSEFILE";
    std::optional<std::string> mOwn;
};

bool StartVideo() {
    const EmptyComposeTable composeTable;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The part of the display a window may take, less room for its title bar; empty when unknown.
SDL_Rect UsableBounds(int displayIndex) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(std::max(0, displayIndex), &usable) != 0) {
        return {0, 0, 0, 0};
    }
    if (usable.h > 2 * DECORATION_MARGIN) {
        usable.h -= DECORATION_MARGIN;
    }
    return usable;
}

// Drivers that draw nowhere a player can see.
bool InvisibleDriver(std::string_view driver) {
    return SameNoCase(driver, "dummy") || SameNoCase(driver, "offscreen") ||
           SameNoCase(driver, "evdev");
}

}  // namespace

SDL_Point SdlApplication::FitWindowSize(int width, int height, SDL_Rect usable) {
    if (width <= 0 || height <= 0) {
        width = DEFAULT_WIDTH;
        height = DEFAULT_HEIGHT;
    }
    if (usable.w > 0 && usable.h > 0 && (width > usable.w || height > usable.h)) {
        const double scale =
            std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
        width = std::max(1, static_cast<int>(std::floor(width * scale)));
        height = std::max(1, static_cast<int>(std::floor(height * scale)));
    }
    return {width, height};
}

SDL_Point SdlApplication::KeepAspect(SDL_Point requested, SDL_Point previous, float aspect) {
    if (!(aspect > 0.0f) || requested.x <= 0 || requested.y <= 0) {
        return requested;
    }
    const double widthChange =
        std::abs(requested.x - previous.x) / static_cast<double>(std::max(previous.x, 1));
    const double heightChange =
        std::abs(requested.y - previous.y) / static_cast<double>(std::max(previous.y, 1));
    if (widthChange >= heightChange) {
        return {requested.x, std::max(1, static_cast<int>(std::lround(requested.x / aspect)))};
    }
    return {std::max(1, static_cast<int>(std::lround(requested.y * aspect))), requested.y};
}

bool SdlApplication::DisplayAvailable() {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted && InvisibleDriver(wanted)) {
        return false;
    }
    const bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    SkipUnreachableWayland();
    if (!wasInit && !StartVideo()) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // A console's direct-rendering driver takes over the whole screen: only when asked for.
    const bool available = driver && !InvisibleDriver(driver) &&
                           (!SameNoCase(driver, "KMSDRM") || wanted) &&
                           SDL_GetNumVideoDisplays() > 0;
    if (!wasInit) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return available;
}

std::unique_ptr<SdlApplication> SdlApplication::Create(Engine& engine,
                                                       const SdlApplicationOptions& options,
                                                       std::string& error) {
    error.clear();
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SkipUnreachableWayland();
    if (!StartVideo()) {
        error = std::string("cannot start SDL's video: ") + SDL_GetError();
        return nullptr;
    }
    // With no display SDL falls back to a driver that draws nowhere; only a driver asked for
    // by name (tests, captures on a server) may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!SDL_getenv("SDL_VIDEODRIVER") && (!driver || InvisibleDriver(driver))) {
        error = std::string("no display (SDL found only its ") + (driver ? driver : "no") +
                " video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (options.width <= 0 || options.height <= 0) {
        Log::Warning("Window size " + std::to_string(options.width) + "x" +
                     std::to_string(options.height) + " is not usable; opening " +
                     std::to_string(DEFAULT_WIDTH) + "x" + std::to_string(DEFAULT_HEIGHT));
    }
    const SDL_Point size = FitWindowSize(options.width, options.height, UsableBounds(0));
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         size.x, size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> renderer =
        SdlRenderer::ForWindow(window, options.softwareRenderer);
    if (!renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    return std::unique_ptr<SdlApplication>(
        new SdlApplication(engine, window, std::move(renderer), aspect, options.fallbackDpi));
}

SdlApplication::SdlApplication(Engine& engine, SDL_Window* window,
                               std::unique_ptr<SdlRenderer> renderer, float aspect,
                               float fallbackDpi)
    : mEngine(engine),
      mWindow(window),
      mX11(std::make_unique<SdlX11Guard>(window)),
      mRenderer(std::move(renderer)),
      mAspect(aspect) {
    SDL_GetWindowSize(mWindow, &mWindowSize.x, &mWindowSize.y);
    SDL_SetWindowMinimumSize(
        mWindow, MIN_WINDOW_WIDTH,
        std::max(1, static_cast<int>(std::lround(MIN_WINDOW_WIDTH / mAspect))));

    SDL_RendererInfo info{};
    mVsync = SDL_GetRendererInfo(mRenderer->sdlRenderer(), &info) == 0 &&
             (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !mRenderer->software();
    Log::Info(std::string("Window ") + std::to_string(mWindowSize.x) + "x" +
              std::to_string(mWindowSize.y) + ", " + SDL_GetCurrentVideoDriver() + ", renderer " +
              (info.name ? info.name : "?") + (mVsync ? " with vsync" : ", frames paced by timer"));

    // Logs one line and stays silent when there is no audio device.
    mAudio = std::make_unique<SdlAudio>();
    AttachSystems(fallbackDpi);
    UpdateInputSizes();
}

SdlApplication::~SdlApplication() {
    // The engine lives on: nothing in it may keep pointing at the window's renderer.
    if (mDraw && mEngine.GetSystem<CanvasDrawSystem>() == mDraw &&
        mDraw->renderer() == mRenderer.get()) {
        mDraw->setRenderer(nullptr);
    }
    Canvas::ForgetMeasurer(&mRenderer->textMeasurer());
    if (mDialogs) {
        mEngine.RemoveSystem(*mDialogs);
    }
    if (mDevice) {
        mEngine.RemoveSystem(*mDevice);
    }
    if (mAudioSystem && mEngine.GetSystem<AudioSystem>() == mAudioSystem) {
        mAudioSystem->setDevice(nullptr);
    }
    mRenderer.reset();
    mAudio.reset();
    SDL_DestroyWindow(mWindow);
    // Errors about a window destroyed from outside must still find the guard.
    mX11->Sync();
    mX11.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user out also frees what SDL set up on the side (its D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

void SdlApplication::AttachSystems(float fallbackDpi) {
    mEvents = mEngine.GetSystem<EventSystem>();
    if (!mEvents) {
        mEvents = &mEngine.AddSystem(std::make_unique<EventSystem>());
    }
    mKeyboard = mEngine.GetSystem<Keyboard>();
    if (!mKeyboard) {
        mKeyboard = &mEngine.AddSystem(std::make_unique<Keyboard>());
    }
    mDraw = mEngine.GetSystem<CanvasDrawSystem>();
    if (mDraw) {
        mDraw->setRenderer(mRenderer.get());
    } else {
        mDraw = &mEngine.AddSystem(std::make_unique<CanvasDrawSystem>(mRenderer.get()));
    }
    if (!mEngine.GetSystem<Dialogs>()) {
        // Drawn by the game; the native box only where the canvas cannot draw.
        auto native = std::make_unique<SdlDialogs>(mWindow);
        mNativeDialogs = native.get();
        mDialogs = &mEngine.AddSystem(std::make_unique<CanvasDialogs>(mEngine, std::move(native)),
                                      CanvasDialogs::ORDER);
    }
    if (!mEngine.GetSystem<Device>()) {
        mDevice = &mEngine.AddSystem(std::make_unique<SdlDevice>(mWindow, fallbackDpi));
    }
    mAnyDevice = mEngine.GetSystem<Device>();
    // Game code reaches the window's sound device through the engine's audio system.
    mAudioSystem = mEngine.GetSystem<AudioSystem>();
    if (!mAudioSystem) {
        mAudioSystem = &mEngine.AddSystem(std::make_unique<AudioSystem>());
    }
    mAudioSystem->setDevice(mAudio.get());
    mInput = std::make_unique<SdlWindowInput>(mEvents->input(), *mKeyboard);
}

void SdlApplication::UpdateInputSizes() {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    mInput->SetSizes({static_cast<float>(windowWidth), static_cast<float>(windowHeight)},
                     {static_cast<float>(mRenderer->outputWidth()),
                      static_cast<float>(mRenderer->outputHeight())});
}

int SdlApplication::Run() {
    mNextFrame = 0;
    while (!mEngine.quitRequested()) {
        RunFrame();
        if (!mEngine.quitRequested()) {
            Pace();
        }
    }
    if (!mEngine.prefs().Flush()) {
        Log::Error("The preferences could not be written on quitting");
    }
    return 0;
}

void SdlApplication::RunFrame() {
    PumpEvents();
    if (mX11->windowGone()) {
        // Nothing can be drawn any more: the frame is not run, and Run ends.
        mEngine.RequestQuit();
        return;
    }
    mEngine.RunFrame();
    if (mNativeDialogs && mNativeDialogs->pendingCount() > 0 && !mEngine.quitRequested()) {
        // The box takes the pointer; what was meant for it must not reach the game.
        mInput->CancelPointer();
        mNativeDialogs->ShowPending();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
        SDL_FlushEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
    }
}

void SdlApplication::PumpEvents() {
    UpdateInputSizes();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        if (mX11->Handle(event) || mInput->Handle(event)) {
            continue;
        }
        switch (event.type) {
            case SDL_QUIT:
                mEngine.RequestQuit();
                break;
            case SDL_APP_TERMINATING:
                mEngine.RequestQuit();
                mEngine.prefs().Flush();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                // A phone may end a backgrounded game without another word.
                mEngine.prefs().Flush();
                break;
            case SDL_LOCALECHANGED:
                if (mDevice) {
                    mDevice->Refresh();
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.windowID == SDL_GetWindowID(mWindow)) {
                    HandleWindowEvent(event.window);
                }
                break;
            default:
                break;
        }
    }
}

void SdlApplication::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            mEngine.RequestQuit();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            mInput->CancelPointer();
            break;
        case SDL_WINDOWEVENT_RESIZED: {
            // Maximised and full-screen windows take the screen's shape; the canvas copes.
            if ((SDL_GetWindowFlags(mWindow) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN |
                                                SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0) {
                break;
            }
            const SDL_Point requested{event.data1, event.data2};
            // Kept whole on the display: a side that would leave it shrinks the other.
            const SDL_Point aspectKept = KeepAspect(requested, mWindowSize, mAspect);
            const SDL_Point kept = FitWindowSize(aspectKept.x, aspectKept.y,
                                                 UsableBounds(SDL_GetWindowDisplayIndex(mWindow)));
            if (std::abs(kept.x - requested.x) > 1 || std::abs(kept.y - requested.y) > 1) {
                SDL_SetWindowSize(mWindow, kept.x, kept.y);
            }
            SDL_GetWindowSize(mWindow, &mWindowSize.x, &mWindowSize.y);
            UpdateInputSizes();
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateInputSizes();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            if (mDevice) {
                mDevice->Refresh();
            }
            break;
        default:
            break;
    }
}

void SdlApplication::Pace() {
    const int framesPerSecond = std::max(1, mAnyDevice ? mAnyDevice->targetFrameRate() : 60);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 period = std::max<Uint64>(1, frequency / static_cast<Uint64>(framesPerSecond));
    const bool hidden =
        (SDL_GetWindowFlags(mWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (mVsync && !hidden) {
        // Presenting waits for the display; the timer only catches a driver that claims vsync
        // and does not wait, without ever holding back a frame that vsync has paced.
        period = period * 9 / 10;
    }
    Uint64 now = SDL_GetPerformanceCounter();
    if (mNextFrame == 0 || now >= mNextFrame + period) {
        // Late by a whole frame (a stall, a dialog): start afresh rather than rush.
        mNextFrame = now + period;
    } else {
        mNextFrame += period;
    }
    if (now < mNextFrame) {
        // One sleep to the deadline: the kernel wakes it within a fraction of a millisecond,
        // where naps to catch the last millisecond woke the game a dozen times a frame.
        std::this_thread::sleep_for(
            std::chrono::nanoseconds((mNextFrame - now) * 1'000'000'000 / frequency));
    }
}

}  // namespace vorlix
