#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros clash with the names below.
#undef None
#undef Bool
#undef Status

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Dialogs.h"
#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"
#include "platform/backends/sdl/SdlApplication.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/PointerRecorder.h"

// The window on a real X server, driven by real X input (the XTest extension) from a second
// connection, as a player's mouse and keys would. scripts/test runs these on a virtual
// display (Xvfb); elsewhere they run only when VORLIX_DISPLAY_TESTS=1 and DISPLAY is set,
// since they open windows on the desktop.

namespace vorlix {
namespace {

using testing::Journal;
using Recorder = testing::PointerRecorder;

// What SDL loads for the X11 and OpenGL back ends. Loaded here first and never unloaded, so
// that what those libraries keep until the process ends is reported under their names
// (and suppressed below) rather than as leaks of unknown code.
void KeepSdlsLibrariesLoaded() {
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
                                "libXinerama.so.1", "libXrandr.so.2", "libXss.so.1",
                                "libXxf86vm.so.1", "libXfixes.so.3", "libX11-xcb.so.1",
                                "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "libEGL.so.1", "libdbus-1.so.3",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    }
}

// A starved X server (a busy machine running tests in parallel) refuses connections for a
// moment: its queue of waiting clients is short. Measured with Xvfb under load: about one
// connection in a hundred. Tries a few times before giving up.
template <typename F>
auto WithRetries(F open) -> decltype(open()) {
    constexpr int ATTEMPTS = 5;
    for (int attempt = 1;; ++attempt) {
        auto opened = open();
        if (opened || attempt == ATTEMPTS) {
            return opened;
        }
        SDL_Delay(200);
    }
}

constexpr const char* SKIP_REASON = "set VORLIX_DISPLAY_TESTS=1 and a DISPLAY to run";

bool UseRealDisplay() {
    const char* wanted = std::getenv("VORLIX_DISPLAY_TESTS");
    if (!wanted || std::string(wanted) != "1" || !std::getenv("DISPLAY")) {
        return false;
    }
    // The X server is what these tests are about: SDL is not to fall back on another driver.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    KeepSdlsLibrariesLoaded();
    // No sound card is needed, and none is looked for.
    setenv("SDL_AUDIODRIVER", "vorlix-none", 1);
    return true;
}

// Reads the frame at the end of the frame, before the drawing system shows it.
class FrameGrabber : public EngineSystem {
public:
    explicit FrameGrabber(Renderer& renderer) : mRenderer(&renderer) {}
    void OnEndOfFrame(Engine&) override { grabbed = mRenderer->ReadPixels(frame); }

    Bitmap frame;
    bool grabbed = false;

private:
    Renderer* mRenderer;
};

// Ends the game after a number of frames.
class QuitAfter : public Component {
public:
    explicit QuitAfter(int frames) : mFrames(frames) {}
    void OnFrame() override {
        if (--mFrames <= 0) {
            engine().RequestQuit();
        }
    }

private:
    int mFrames;
};

// Opens the window with each renderer, draws, paces and closes.
TEST(SdlApplicationDisplayTest, OpensDrawsPacesAndClosesOnARealDisplay) {
    if (!UseRealDisplay()) {
        GTEST_SKIP() << SKIP_REASON;
    }
    ASSERT_TRUE(WithRetries([] { return SdlApplication::DisplayAvailable(); }));
    for (const bool software : {false, true}) {
        Engine engine;
        std::string error;
        SdlApplicationOptions options;
        options.softwareRenderer = software;
        auto app = WithRetries([&] { return SdlApplication::Create(engine, options, error); });
        ASSERT_NE(app, nullptr) << error;
        auto& grabber = engine.AddSystem(std::make_unique<FrameGrabber>(app->renderer()), -1);
        GameObject& root = engine.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        root.AddComponent<Canvas>();
        GameObject& box = engine.CreateObject("Box", &root);
        auto& rect = box.AddComponent<RectTransform>();
        rect.SetAnchors({0, 0}, {1, 1});
        rect.setSizeDelta({0, 0});
        box.AddComponent<Image>(Sprite::None, Color::Hex(0x00FF00));
        root.AddComponent<QuitAfter>(30);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(app->Run(), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("30 frames in %.3f s (%.1f fps), %s, vsync %s, output %dx%d\n", seconds,
                    30 / seconds, SDL_GetCurrentVideoDriver(), app->vsync() ? "yes" : "no",
                    app->renderer().outputWidth(), app->renderer().outputHeight());
        // Paced: not faster than the target frame rate allows (29 waits of 1/60 s).
        EXPECT_GT(seconds, 0.4);
        ASSERT_TRUE(grabber.grabbed);
        const Uint8* centre =
            grabber.frame.At(grabber.frame.width() / 2, grabber.frame.height() / 2);
        EXPECT_EQ(centre[0], 0);
        EXPECT_EQ(centre[1], 255);
        EXPECT_EQ(centre[2], 0);
    }
}

// The window starts without the locale's compose table (the game reads no composed text);
// what the player set for it is theirs again once the window is open.
TEST(SdlApplicationDisplayTest, LeavesThePlayersComposeTableAsItWas) {
    if (!UseRealDisplay()) {
        GTEST_SKIP() << SKIP_REASON;
    }
    for (const char* own : {static_cast<const char*>(nullptr), "/home/player/.XCompose"}) {
        if (own) {
            setenv("XCOMPOSEFILE", own, 1);
        } else {
            unsetenv("XCOMPOSEFILE");
        }
        Engine engine;
        std::string error;
        SdlApplicationOptions options;
        options.softwareRenderer = true;
        auto app = WithRetries([&] { return SdlApplication::Create(engine, options, error); });
        ASSERT_NE(app, nullptr) << error;
        const char* after = std::getenv("XCOMPOSEFILE");
        EXPECT_EQ(after ? std::string(after) : "(unset)", own ? std::string(own) : "(unset)");
    }
    unsetenv("XCOMPOSEFILE");
}


// A window opened on the real display, with a second X connection that plays the player
// (and the window manager).
class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UseRealDisplay()) {
            GTEST_SKIP() << SKIP_REASON;
        }
        mDir = std::filesystem::path(::testing::TempDir()) /
               ("vorlix-display-" + std::to_string(getpid()));
        std::filesystem::remove_all(mDir);
        mEngine.OpenPrefs(mDir);
        std::string error;
        SdlApplicationOptions options;
        // Mesa's software OpenGL costs a CI machine more than SDL's own renderer.
        options.softwareRenderer = true;
        mApp = WithRetries([&] { return SdlApplication::Create(mEngine, options, error); });
        ASSERT_NE(mApp, nullptr) << error;
        mX = WithRetries([] { return XOpenDisplay(nullptr); });
        ASSERT_NE(mX, nullptr);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(mApp->window(), &info));
        mWindow = info.info.x11.window;
        // The window is mapped and drawn once before anyone touches it.
        ASSERT_TRUE(RunUntil([&] { return mEngine.frameCount() >= 3; }));
    }

    void TearDown() override {
        mApp.reset();
        if (mX) {
            XCloseDisplay(mX);
        }
        std::filesystem::remove_all(mDir);
    }

    // Runs frames until `done`, for at most a few seconds (a slow, shared machine).
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            mApp->RunFrame();
            if (done()) {
                return true;
            }
            SDL_Delay(5);
        }
        return false;
    }

    // A point of the window (window pixels) on the screen.
    void PointerTo(int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(mX, mWindow, DefaultRootWindow(mX), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(mX, DefaultScreen(mX), rootX, rootY, CurrentTime);
        XFlush(mX);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(mX, 1, down ? True : False, CurrentTime);
        XFlush(mX);
    }
    void Click(int x, int y) {
        PointerTo(x, y);
        RunFrames(2);
        Button(true);
        RunFrames(2);
        Button(false);
    }
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(mX, key);
        XTestFakeKeyEvent(mX, code, True, CurrentTime);
        XTestFakeKeyEvent(mX, code, False, CurrentTime);
        XFlush(mX);
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            mApp->RunFrame();
            SDL_Delay(5);
        }
    }
    SDL_Point WindowSize() const {
        SDL_Point size{0, 0};
        SDL_GetWindowSize(mApp->window(), &size.x, &size.y);
        return size;
    }

    Recorder& FullScreenTarget(Journal& journal) {
        return testing::FullScreenTarget(mEngine, journal, Color::Hex(0x00FF00));
    }

    LogCapture mLog;
    std::filesystem::path mDir;
    Engine mEngine;
    std::unique_ptr<SdlApplication> mApp;
    Display* mX = nullptr;
    Window mWindow = 0;
};

TEST_F(RealWindowTest, RealMouseAndKeysReachTheGame) {
    Journal journal;
    FullScreenTarget(journal);
    const SDL_Point size = WindowSize();
    PointerTo(size.x / 2, size.y / 2);
    RunFrames(2);
    Button(true);
    for (int step = 1; step <= 5; ++step) {
        RunFrames(1);
        PointerTo(size.x / 2, size.y / 2 - step * 20);
    }
    RunFrames(2);
    Button(false);
    ASSERT_TRUE(RunUntil([&] { return !journal.empty() && journal.back() == "end"; }))
        << ::testing::PrintToString(journal);
    EXPECT_EQ(journal.front(), "down");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "begin"), journal.end());

    bool up = false;
    Key(XK_Up);
    EXPECT_TRUE(RunUntil([&] {
        return up = up || mEngine.GetSystem<Keyboard>()->WasPressed(Key::Up);
    }));
}

TEST_F(RealWindowTest, DialogAnswersRealKeysAndClicks) {
    Journal journal;
    FullScreenTarget(journal);
    CanvasDialogs& dialogs = *mApp->dialogs();
    Journal pressed;
    const auto show = [&] {
        dialogs.Show("Exit", "Are you sure?",
                     {{"Yes", [&] { pressed.push_back("Yes"); }},
                      {"No", [&] { pressed.push_back("No"); }}});
    };
    show();
    RunFrames(2);
    Key(XK_Escape);
    ASSERT_TRUE(RunUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, (Journal{"No"}));
    show();
    Key(XK_Return);
    ASSERT_TRUE(RunUntil([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed.back(), "Yes");

    show();
    RunFrames(2);
    const Rect bounds = RectTransform::Of(dialogs.ButtonAt(0)->gameObject())->screenRect();
    const Vector2 scale = mApp->input().scale();
    const int x = static_cast<int>((bounds.x + bounds.width * 0.5f) / scale.x);
    const int y = static_cast<int>(
        (mApp->renderer().outputHeight() - (bounds.y + bounds.height * 0.5f)) / scale.y);
    Click(x, y);
    ASSERT_TRUE(RunUntil([&] { return pressed.size() == 3; }));
    EXPECT_EQ(pressed.back(), "Yes");
    // The game below never saw the click.
    EXPECT_TRUE(journal.empty()) << ::testing::PrintToString(journal);
    // Nor the keys.
    EXPECT_FALSE(mEngine.quitRequested());
}

TEST_F(RealWindowTest, ResizedFromOutsideItStaysOnTheDisplayWithItsAspect) {
    const SDL_Point opened = WindowSize();
    const double aspect = static_cast<double>(opened.x) / opened.y;
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    XResizeWindow(mX, mWindow, opened.x / 2, opened.y / 2);
    XFlush(mX);
    ASSERT_TRUE(RunUntil([&] { return WindowSize().x == opened.x / 2; }));
    // Much wider: at its aspect it would be taller than the display.
    const SDL_Point before = WindowSize();
    XResizeWindow(mX, mWindow, usable.h, usable.h);
    XFlush(mX);
    ASSERT_TRUE(RunUntil([&] { return WindowSize().x != before.x; }));
    RunFrames(5);
    const SDL_Point after = WindowSize();
    EXPECT_LE(after.y, usable.h);
    EXPECT_LE(after.x, usable.w);
    EXPECT_NEAR(static_cast<double>(after.x) / after.y, aspect, 0.01);
    XWindowAttributes attributes{};
    XGetWindowAttributes(mX, mWindow, &attributes);
    EXPECT_EQ(attributes.width, after.x);
    EXPECT_EQ(attributes.height, after.y);
}

TEST_F(RealWindowTest, DestroyedFromOutsideItEndsCleanlyAndKeepsThePreferences) {
    mEngine.prefs().SetInt("soundOn", 0);
    XDestroyWindow(mX, mWindow);
    XFlush(mX);
    // A safety net only: the window's end must stop Run long before.
    GameObject& watchdog = mEngine.CreateObject("Watchdog");
    watchdog.AddComponent<QuitAfter>(600);
    EXPECT_EQ(mApp->Run(), 0);
    EXPECT_LT(mEngine.frameCount(), 500u);
    EXPECT_TRUE(PrefsStore(mDir).HasKey("soundOn"));
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "The window was destroyed from outside; ending"));
    mApp.reset();  // and closes without an X error ending the process
}

}  // namespace
}  // namespace vorlix
