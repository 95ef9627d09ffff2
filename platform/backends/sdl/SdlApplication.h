#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/backends/sdl/SdlAudio.h"
#include "platform/backends/sdl/SdlDevice.h"
#include "platform/backends/sdl/SdlDialogs.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/backends/sdl/SdlWindowInput.h"
#include "platform/backends/sdl/SdlX11Guard.h"

namespace vorlix {

class AudioSystem;

class CanvasDialogs;
class CanvasDrawSystem;
class EventSystem;
class Keyboard;

struct SdlApplicationOptions {
    int width = 540;
    int height = 960;
    std::string title = "Vorlix";
    // SDL's software renderer even where a GPU one exists.
    bool softwareRenderer = false;
    // The density assumed where the display reports none (a virtual X server).
    float fallbackDpi = Device::FALLBACK_DPI;
};

// The windowed game: an SDL window with its renderer, sound, and the engine's services on
// them. It adds to the engine the event system and the keyboard (unless it has them), the
// canvas drawing system on the window's renderer (or gives its renderer to the one the
// engine has), CanvasDialogs (falling back on SdlDialogs' native boxes) and SdlDevice
// (unless the engine has a Dialogs or a Device).
//
// The window is resizable and keeps the aspect it was opened with (portrait by default). A
// frame pumps SDL's events into the pointer queue and the keyboard, runs the engine's frame
// (which draws and presents), then shows the native boxes asked for during it (the dialogs'
// fallback). Run paces frames at the device's target frame rate, by vsync where the renderer
// really waits for it and by a timer otherwise. Closing the window (or SDL_QUIT) asks the engine to quit; so does the
// window being destroyed from outside, after which no more frames run. The window stays
// inside the display's usable bounds, on opening and on every resize.
//
// The engine must outlive the application.
class SdlApplication {
public:
    // Null, with the reason in `error` (one line), when there is no display or SDL cannot
    // open a window. SDL's dummy and offscreen drivers count as a display only when named in
    // SDL_VIDEODRIVER (tests, captures on a server).
    static std::unique_ptr<SdlApplication> Create(Engine& engine,
                                                  const SdlApplicationOptions& options,
                                                  std::string& error);
    ~SdlApplication();
    SdlApplication(const SdlApplication&) = delete;
    SdlApplication& operator=(const SdlApplication&) = delete;

    // Runs frames until the engine's quit is requested or the window closes, then writes the
    // preferences; returns 0.
    int Run();
    // One frame without pacing: events, the engine's frame, then pending dialogs. What Run
    // repeats, and what a browser's loop would call.
    void RunFrame();
    // Reads the events waiting in SDL's queue (the first part of RunFrame).
    void PumpEvents();

    SdlRenderer& renderer() { return *mRenderer; }
    AudioDevice& audio() { return *mAudio; }
    SDL_Window* window() const { return mWindow; }
    SdlWindowInput& input() { return *mInput; }
    Engine& engine() const { return mEngine; }
    // The services it added; null when the engine came with its own Dialogs or Device.
    CanvasDialogs* dialogs() const { return mDialogs; }
    SdlDialogs* nativeDialogs() const { return mNativeDialogs; }
    SdlDevice* device() const { return mDevice; }
    // Whether presenting waits for the display's refresh (else Run's timer paces frames).
    bool vsync() const { return mVsync; }

    // A video driver other than dummy or offscreen can open a window.
    static bool DisplayAvailable();

    // The size a requested window gets: positive sides (else the defaults), shrunk to fit
    // `usable` (when it is known) keeping the aspect.
    static SDL_Point FitWindowSize(int width, int height, SDL_Rect usable);
    // The size closest to `requested` with the aspect of `aspect` (width over height),
    // following the side that changed more from `previous`.
    static SDL_Point KeepAspect(SDL_Point requested, SDL_Point previous, float aspect);

private:
    SdlApplication(Engine& engine, SDL_Window* window, std::unique_ptr<SdlRenderer> renderer,
                   float aspect, float fallbackDpi);

    void AttachSystems(float fallbackDpi);
    void UpdateInputSizes();
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void Pace();

    Engine& mEngine;
    SDL_Window* mWindow;
    std::unique_ptr<SdlX11Guard> mX11;
    std::unique_ptr<SdlRenderer> mRenderer;
    std::unique_ptr<SdlAudio> mAudio;
    AudioSystem* mAudioSystem = nullptr;
    std::unique_ptr<SdlWindowInput> mInput;
    EventSystem* mEvents = nullptr;
    Keyboard* mKeyboard = nullptr;
    CanvasDrawSystem* mDraw = nullptr;
    CanvasDialogs* mDialogs = nullptr;  // none when the engine came with its own Dialogs
    SdlDialogs* mNativeDialogs = nullptr;  // the fallback inside mDialogs
    SdlDevice* mDevice = nullptr;    // likewise for Device
    Device* mAnyDevice = nullptr;    // the engine's device, ours or not
    float mAspect;
    SDL_Point mWindowSize{0, 0};
    bool mVsync = false;
    std::uint64_t mNextFrame = 0;  // performance counter at which the next frame may begin
};

}  // namespace vorlix
