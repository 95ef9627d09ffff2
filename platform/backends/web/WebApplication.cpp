#include "platform/backends/web/WebApplication.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/base/Log.h"
#include "platform/backends/headless/ScriptRunner.h"

// clang-format off
EM_JS(double, VorlixPageWidth, (), { return window.innerWidth || 540; });
EM_JS(double, VorlixPageHeight, (), { return window.innerHeight || 960; });
EM_JS(double, VorlixPixelRatio, (), { return window.devicePixelRatio || 1; });
// SDL sizes the canvas's pixels; its size and place on the page are set here, from those
// pixels, so that each is one of the screen's (a fractional pixel ratio would otherwise leave
// it a little short and the browser would resample it), whatever SDL set in the page's styles.
EM_JS(void, VorlixFitCanvas, (int width, int height), {
    const canvas = Module.canvas;
    if (!canvas) return;
    const ratio = window.devicePixelRatio || 1;
    const key = [canvas.width, canvas.height, width, height, ratio, window.innerWidth,
                 window.innerHeight, canvas.style.width].join();
    if (canvas.vorlixFit === key) return;
    const highDensity = canvas.width >= width * ratio * 0.9;
    const cssWidth = highDensity ? canvas.width / ratio : width;
    const cssHeight = highDensity ? canvas.height / ratio : height;
    const pixelWidth = highDensity ? canvas.width : width * ratio;
    const pixelHeight = highDensity ? canvas.height : height * ratio;
    const style = canvas.style;
    style.position = "absolute";
    style.width = cssWidth + "px";
    style.height = cssHeight + "px";
    style.left = Math.max(0, Math.round((window.innerWidth * ratio - pixelWidth) / 2)) / ratio + "px";
    style.top = Math.max(0, Math.round((window.innerHeight * ratio - pixelHeight) / 2)) / ratio + "px";
    canvas.vorlixFit = [canvas.width, canvas.height, width, height, ratio, window.innerWidth,
                        window.innerHeight, style.width].join();
});
// The page's flush (pre.js): one at a time, and only from the tab that holds the game.
EM_JS(void, VorlixSyncStorage, (), { Module.vorlixSync(); });
// Stopping the game: the page goes back past the game's entry.
EM_JS(void, VorlixLeavePage, (), { Module.vorlixLeave(); });
EM_JS(int, VorlixCanvasKeepsPixels, (), { return Module.vorlixKeepsPixels ? 1 : 0; });
// Whether the page's file system changed anything since the last call (pre.js): 1, 0, or -1
// when the page cannot tell.
EM_JS(int, VorlixFilesChanged, (), {
    return Module.vorlixFilesChanged ? Module.vorlixFilesChanged() : -1;
});
EM_JS(void, VorlixFrameDrawn, (double milliseconds), {
    if (Module.vorlixFrameDrawn) Module.vorlixFrameDrawn(milliseconds);
});
// clang-format on

namespace vorlix {
namespace {

WebApplication* gApplication = nullptr;
constexpr std::size_t WEB_DAMAGE_BOXES = 24;
constexpr int WEB_AMBIENT_EVERY = 3;
// Walking the data folder costs the page's main thread a little on every frame; a change is
// found within a quarter of a second this way, and the walk is made only after the page's
// file system has changed something. Leaving the page, hiding it and handing it to another
// tab flush whatever the walk has not seen yet.
constexpr int WEB_FINGERPRINT_EVERY = 15;

// SDL sends SDL_APP_TERMINATING from the page's beforeunload, as if the page ended there; but
// it lives on until the next page commits (a reload waits for its answer, for a moment or for
// seconds) or for good when the navigation is cancelled. Taken as a quit, the next frame would
// leave the page by going back in its history, which aborts the reload. It only saves: the
// game stops when the player says so, and the page's pagehide saves again.
int SavesOnUnload(void* application, SDL_Event* event) {
    if (event->type != SDL_APP_TERMINATING) {
        return 1;
    }
    static_cast<WebApplication*>(application)->FlushNow();
    return 0;
}

}  // namespace

void WebApplication::FitToPage(double pageWidth, double pageHeight, int& width, int& height) {
    const double aspect = static_cast<double>(ASPECT_WIDTH) / ASPECT_HEIGHT;
    pageWidth = std::max(pageWidth, 64.0);
    pageHeight = std::max(pageHeight, 64.0);
    if (pageWidth / pageHeight > aspect) {
        height = static_cast<int>(std::floor(pageHeight));
        width = static_cast<int>(std::lround(height * aspect));
    } else {
        width = static_cast<int>(std::floor(pageWidth));
        height = static_cast<int>(std::lround(width / aspect));
    }
}

std::unique_ptr<WebApplication> WebApplication::Create(Engine& engine,
                                                       std::filesystem::path persistentDir,
                                                       std::string& error) {
    // The page's canvas is the only display there is.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "emscripten");
    SdlApplicationOptions options;
    FitToPage(VorlixPageWidth(), VorlixPageHeight(), options.width, options.height);
    // Swipes are measured in inches: a CSS pixel is a 96th of one whatever the screen's
    // density, and the canvas has devicePixelRatio pixels for each.
    options.fallbackDpi = static_cast<float>(Device::FALLBACK_DPI * VorlixPixelRatio());
    std::unique_ptr<SdlApplication> sdl = SdlApplication::Create(engine, options, error);
    if (!sdl) {
        return nullptr;
    }
    return std::unique_ptr<WebApplication>(
        new WebApplication(engine, std::move(sdl), std::move(persistentDir)));
}

WebApplication::WebApplication(Engine& engine, std::unique_ptr<SdlApplication> sdl,
                               std::filesystem::path persistentDir)
    : mEngine(engine), mSdl(std::move(sdl)), mPersistentDir(std::move(persistentDir)) {
    SDL_GetWindowSize(mSdl->window(), &mWidth, &mHeight);
    // At rest the game then costs the page next to nothing (no GL calls, no new frame).
    mSdl->renderer().setKeepsPixels(VorlixCanvasKeepsPixels() != 0);
    // Two dozen boxes at most: fewer and larger ones redraw far more of the canvas (level 1
    // at rest, specks every third frame: 12 boxes redrew 5.0 canvases a second, 24 boxes 1.0,
    // 48 boxes 0.5). A box costs no draw call of its own: each call is cut to every box it
    // reaches in one run.
    mSdl->renderer().setMaxDamageBoxes(WEB_DAMAGE_BOXES);
    // Resting on a level, only the backdrop's specks move: they step every third frame then
    // (20 times a second at the browser's usual 60, moving a pixel or so each step), and any
    // other change is drawn at once. Each frame drawn costs the browser's GL far more than
    // the pixels in it: at rest on level 1 the renderer and GPU processes took 168 % of a core
    // drawing every frame, 108 % every second frame and 68 % every third, against 57 % for a
    // page that only clears its canvas.
    mSdl->renderer().setAmbientEvery(WEB_AMBIENT_EVERY);
    mSynced = Fingerprint();
    gApplication = this;
    SDL_SetEventFilter(&SavesOnUnload, this);
}

WebApplication::~WebApplication() {
    SDL_SetEventFilter(nullptr, nullptr);
    if (gApplication == this) {
        gApplication = nullptr;
    }
}

void WebApplication::Start() {
    emscripten_set_main_loop_arg([](void* self) { static_cast<WebApplication*>(self)->RunFrame(); },
                                 this, 0, 0);
}

void WebApplication::FollowPage() {
    int width = 0;
    int height = 0;
    FitToPage(VorlixPageWidth(), VorlixPageHeight(), width, height);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(mSdl->window(), &windowWidth, &windowHeight);
    // The window's own rules (the display's usable bounds) may have shrunk it: the page wins.
    if (width != mWidth || height != mHeight || width != windowWidth || height != windowHeight) {
        mWidth = width;
        mHeight = height;
        SDL_SetWindowSize(mSdl->window(), width, height);
    }
    VorlixFitCanvas(width, height);
}

void WebApplication::RunFrame() {
    if (mStopped) {
        return;
    }
    const double start = emscripten_get_now();
    FollowPage();
    mSdl->RunFrame();
    if (mEngine.quitRequested()) {
        // The player chose to stop: nothing more is drawn and the page is left.
        Stop();
        VorlixLeavePage();
        return;
    }
    for (const auto& hook : mFrameHooks) {
        hook();
    }
    SyncIfChanged();
    VorlixFrameDrawn(emscripten_get_now() - start);
}

void WebApplication::Stop() {
    if (mStopped) {
        return;
    }
    FlushNow();
    mStopped = true;
    emscripten_pause_main_loop();
}

std::uint64_t WebApplication::Fingerprint() const {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(mPersistentDir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        mix(std::hash<std::string>{}(it->path().string()));
        std::error_code entryError;
        if (it->is_regular_file(entryError)) {
            mix(static_cast<std::uint64_t>(it->file_size(entryError)));
            mix(static_cast<std::uint64_t>(
                it->last_write_time(entryError).time_since_epoch().count()));
        }
    }
    return hash;
}

void WebApplication::SyncIfChanged() {
    if (--mFramesToFingerprint > 0) {
        return;
    }
    mFramesToFingerprint = WEB_FINGERPRINT_EVERY;
    if (VorlixFilesChanged() == 0) {
        return;
    }
    const std::uint64_t now = Fingerprint();
    if (now != mSynced) {
        mSynced = now;
        VorlixSyncStorage();
    }
}

void WebApplication::FlushNow() {
    if (!mEngine.prefs().Flush()) {
        Log::Error("The preferences could not be written as the page was hidden");
    }
    mSynced = Fingerprint();
    VorlixSyncStorage();
}

std::string WebApplication::StateText() const {
    nlohmann::json state = ScriptRunner::StateOf(mEngine, mProviders);
    state["missingGlyphs"] = mSdl->renderer().fonts().missingGlyphs();
    const SdlRenderer::Stats& drawn = mSdl->renderer().stats();
    state["drawing"] = {{"fullFrames", drawn.fullFrames},
                        {"partialFrames", drawn.partialFrames},
                        {"redrawnPixels", drawn.redrawnPixels}};
    return state.dump();
}

std::string WebApplication::LocateText(const std::string& name) const {
    GameObject* object = mEngine.FindObject(name, false);
    const RectTransform* rect = object != nullptr ? object->GetComponent<RectTransform>() : nullptr;
    if (rect == nullptr) {
        return "null";
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(mSdl->window(), &width, &height);
    const float outputHeight = static_cast<float>(mSdl->renderer().outputHeight());
    const float scale = outputHeight > 0 ? static_cast<float>(height) / outputHeight : 1.0f;
    const Rect bounds = rect->screenRect();  // output pixels, y up
    nlohmann::json at;
    at["x"] = bounds.x * scale;
    at["y"] = (outputHeight - bounds.y - bounds.height) * scale;
    at["width"] = bounds.width * scale;
    at["height"] = bounds.height * scale;
    return at.dump();
}

void WebApplication::Back() {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(mSdl->window());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        event.key.keysym.sym = SDLK_AC_BACK;
        SDL_PushEvent(&event);
    }
}

}  // namespace vorlix

// What the page's script calls.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vorlix_web_state() {
    static std::string text;
    text = vorlix::gApplication ? vorlix::gApplication->StateText() : std::string("null");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* vorlix_web_locate(const char* name) {
    static std::string text;
    text = vorlix::gApplication ? vorlix::gApplication->LocateText(name) : std::string("null");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void vorlix_web_back() {
    if (vorlix::gApplication) {
        vorlix::gApplication->Back();
    }
}

EMSCRIPTEN_KEEPALIVE void vorlix_web_flush() {
    if (vorlix::gApplication) {
        vorlix::gApplication->FlushNow();
    }
}

EMSCRIPTEN_KEEPALIVE void vorlix_web_stop() {
    if (vorlix::gApplication) {
        vorlix::gApplication->Stop();
    }
}

}
