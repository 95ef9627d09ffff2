/*
 * Drives a whole SdlApplication without a display or sound card, then tests the device services on
 * their own. The fixture opens a window on the dummy driver, and its helpers put SDL events on the
 * real queue; a test then runs frames by hand and checks the journal of pointer calls, the
 * keyboard, the dialogs or the pixels presented. Dialog answers take two frames, one to take the
 * choice and one to run its callback, which is why many tests run frames in pairs. SDL reads its
 * driver and locale settings from the environment, which the whole process shares, so the
 * variables are set before the object that reads them is created.
 */
#include "platform/backends/sdl/SdlApplication.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Keyboard.h"
#include "platform/base/Log.h"
#include "platform/storage/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDialogs.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/PointerRecorder.h"

namespace vorlix {
namespace {

using testing::Journal;
using Recorder = testing::PointerRecorder;

// Anything left under this name by an earlier run is deleted first, so the caller starts with an
// empty directory. The caller removes it when done.
std::filesystem::path FreshDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("vorlix-app-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A window on SDL's dummy video driver (drawn by the software renderer into memory), and no
// audio device.
class SdlApplicationTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite creates an application, because SDL picks its
    // drivers when it starts up.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "vorlix-none", 1);
    }

    void SetUp() override {
        std::string error;
        mApp = SdlApplication::Create(mEngine, {}, error);
        ASSERT_NE(mApp, nullptr) << error;
        EXPECT_TRUE(error.empty());
        // The size is read back instead of assumed, since the window may have been shrunk to fit
        // the display; tests work out positions from these two values.
        SDL_GetWindowSize(mApp->window(), &mWidth, &mHeight);
    }

    // The event is taken by value so that the window id can be stamped on the copy. Callers fill
    // in only what matters to them, and the event still counts as belonging to the application's
    // window.
    void Push(SDL_Event event) {
        const Uint32 id = SDL_GetWindowID(mApp->window());
        switch (event.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event.button.windowID = id;
                event.button.state = event.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                break;
            case SDL_MOUSEMOTION:
                event.motion.windowID = id;
                break;
            case SDL_WINDOWEVENT:
                event.window.windowID = id;
                break;
            case SDL_KEYDOWN:
                event.key.windowID = id;
                break;
            default:
                break;
        }
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on error. A failed assertion here leaves only this helper; the test body carries
        // on.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Positions are in window coordinates, with y growing downwards from the top edge. Motion and
    // button events keep them in different members of the event union, hence the two branches.
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        Push(event);
    }
    // For a resize, the two data values are the new width and height; the focus event leaves them
    // at 0.
    void WindowEvent(SDL_WindowEventID what, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        Push(event);
    }

    Recorder& FullScreenTarget(Journal& journal, const Color& color = Color::White()) {
        return testing::FullScreenTarget(mEngine, journal, color);
    }

    // Members are destroyed in reverse order, so the log capture, declared first, is still there
    // while the application and then the engine shut down.
    LogCapture mLog;
    Engine mEngine;  // outlives the application
    std::unique_ptr<SdlApplication> mApp;
    int mWidth = 0;
    int mHeight = 0;
};

TEST_F(SdlApplicationTest, SetsUpTheEnginesServicesOnTheWindow) {
    EXPECT_EQ(mEngine.GetSystem<CanvasDrawSystem>()->renderer(), &mApp->renderer());
    ASSERT_NE(mEngine.GetSystem<EventSystem>(), nullptr);
    ASSERT_NE(mEngine.GetSystem<Keyboard>(), nullptr);
    EXPECT_EQ(mEngine.GetSystem<Dialogs>(), static_cast<Dialogs*>(mApp->dialogs()));
    EXPECT_EQ(mApp->dialogs()->fallback(), static_cast<Dialogs*>(mApp->nativeDialogs()));
    EXPECT_EQ(mEngine.GetSystem<Device>(), mApp->device());
    // Portrait, the default shape (shrunk to fit the dummy driver's 1024 × 768 display).
    EXPECT_NEAR(static_cast<double>(mWidth) / mHeight, 540.0 / 960.0, 0.01);
    EXPECT_LE(mHeight, 960);
    // No audio device here: silent, said once, and every call still works.
    EXPECT_FALSE(mApp->audio().available());
    int soundOff = 0;
    for (const LogCapture::Entry& entry : mLog.entries()) {
        // Adds one for each message that begins with "Sound off"; the total must be exactly 1, so
        // neither a missing nor a repeated message passes.
        soundOff += entry.message.rfind("Sound off", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(soundOff, 1);
    // An empty clip goes through both loading and playing, to show that neither call needs a
    // device.
    mApp->audio().Play(mApp->audio().Load(AudioClip{}));
    // The fallback density where the driver reports none.
    EXPECT_FALSE(mApp->device()->dpiReported());
    EXPECT_FLOAT_EQ(mApp->device()->dpi(), Device::FALLBACK_DPI);
    // The dummy driver gives a working window yet does not count as a display, so this is false
    // although the application was created.
    EXPECT_FALSE(SdlApplication::DisplayAvailable());
}

TEST_F(SdlApplicationTest, DrawsTheCanvasIntoTheWindow) {
    Journal journal;
    FullScreenTarget(journal, Color::Hex(0xFF0000));
    mApp->RunFrame();
    SDL_Surface* surface = SDL_GetWindowSurface(mApp->window());
    ASSERT_NE(surface, nullptr);
    // The pixel is read below through a 32-bit pointer, which is right only for a format of four
    // bytes per pixel.
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    SDL_LockSurface(surface);
    // The pitch is the length of a row in bytes and may include padding, so the row is found by
    // byte arithmetic first and the column by 32-bit steps after that.
    const auto* row =
        static_cast<const Uint8*>(surface->pixels) + (surface->h / 2) * surface->pitch;
    const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[surface->w / 2];
    SDL_UnlockSurface(surface);
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    // The order of the channels depends on the surface format, so SDL unpacks the pixel instead of
    // fixed shifts.
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

// All four events are handled in a single frame, yet none may be merged or reordered. The first
// motion gives both "begin" and "drag", the second only "drag". The release still counts as a
// click because the same full-screen target lies under both ends, and "end" comes last.
TEST_F(SdlApplicationTest, MouseDragReachesTheEventSystemInOrder) {
    Journal journal;
    Recorder& target = FullScreenTarget(journal);
    const int x = mWidth / 2;
    const int y = mHeight / 2;
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEMOTION, x, y - 50);
    Mouse(SDL_MOUSEMOTION, x, y - 100);
    Mouse(SDL_MOUSEBUTTONUP, x, y - 100);
    mApp->RunFrame();
    EXPECT_EQ(journal, (Journal{"down", "begin", "drag", "drag", "up", "click", "end"}));
    // In output pixels with y up: the press is at the centre, the drag goes up.
    ASSERT_FALSE(target.seen.empty());
    // Window y runs down and game y runs up, so the position is flipped by the height. In a window
    // 768 high, the press at 384 stays at 384, and the release at 284 becomes 484.
    EXPECT_EQ(target.seen.front().position,
              Vector2(static_cast<float>(x), static_cast<float>(mHeight - y)));
    EXPECT_EQ(target.seen.back().position,
              Vector2(static_cast<float>(x), static_cast<float>(mHeight - y + 100)));
}

TEST_F(SdlApplicationTest, LosingFocusMidPressCancelsItWithoutAClick) {
    Journal journal;
    FullScreenTarget(journal);
    Mouse(SDL_MOUSEBUTTONDOWN, 50, 50);
    Mouse(SDL_MOUSEMOTION, 50, 150);
    // Losing focus itself ends the press and the drag. The release that follows must add nothing,
    // so the journal holds one "up" and no "click".
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Mouse(SDL_MOUSEBUTTONUP, 50, 150);
    mApp->RunFrame();
    EXPECT_EQ(journal, (Journal{"down", "begin", "drag", "up", "end"}));
}

TEST_F(SdlApplicationTest, EscapeIsTheBackKey) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_ESCAPE;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Push(event);
    mApp->RunFrame();
    EXPECT_TRUE(mEngine.GetSystem<Keyboard>()->WasPressed(Key::Back));
    // A key press counts for one frame only: a second frame without a new event must clear it.
    mApp->RunFrame();
    EXPECT_FALSE(mEngine.GetSystem<Keyboard>()->WasPressed(Key::Back));
}

// Covers the rule twice: through resize events on the live window, then through the two static
// helpers with fixed numbers.
TEST_F(SdlApplicationTest, ResizingKeepsTheWindowsAspect) {
    const double aspect = static_cast<double>(mWidth) / mHeight;
    // Dragged mostly narrower: the height follows.
    WindowEvent(SDL_WINDOWEVENT_RESIZED, mWidth - 100, mHeight + 10);
    // The pushed event only reports a size; handling it is what corrects the window. For a window
    // opened at 432 x 768, the report is 332 x 778. The width changed more, so it is kept, and the
    // height becomes 332 / 0.5625, about 590.
    mApp->PumpEvents();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(mApp->window(), &w, &h);
    EXPECT_EQ(w, mWidth - 100);
    EXPECT_NEAR(h, (mWidth - 100) / aspect, 1.0);
    // Dragged wider than the display's height allows (the dummy display is 1024 x 768): the
    // height stops at the usable bounds and the width shrinks to keep the aspect.
    WindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 800);
    // At this aspect a width of 800 would need a height of about 1422. The limit of 768 wins, and
    // the width comes back to 432.
    mApp->PumpEvents();
    SDL_GetWindowSize(mApp->window(), &w, &h);
    EXPECT_EQ(h, mHeight);
    EXPECT_NEAR(w, mHeight * aspect, 1.0);

    struct Case {
        SDL_Point requested;
        SDL_Point previous;
        SDL_Point kept;
    };
    // The side that moved away from the previous size leads. With 0.5625 as width over height,
    // 1200 high gives 1200 * 0.5625 = 675 wide, and 600 wide gives 600 / 0.5625 = 1066.7, rounded
    // to 1067. An unchanged size stays as it is.
    for (const Case& c : {Case{{540, 1200}, {540, 960}, {675, 1200}},  // taller: width follows
                          Case{{600, 960}, {540, 960}, {600, 1067}},   // wider: height follows
                          Case{{540, 960}, {540, 960}, {540, 960}}}) {
        const SDL_Point kept = SdlApplication::KeepAspect(c.requested, c.previous, 0.5625f);
        EXPECT_EQ(kept.x, c.kept.x);
        EXPECT_EQ(kept.y, c.kept.y);
    }
    // Fitted to a small display, keeping the aspect; unusable sizes get the default.
    const SDL_Point fitted = SdlApplication::FitWindowSize(540, 960, {0, 0, 1366, 704});
    // The height is the tighter limit: 704 / 960 scales 540 down to 396.
    EXPECT_EQ(fitted.x, 396);
    EXPECT_EQ(fitted.y, 704);
    // Zero and negative sizes are replaced by 540 x 960, and empty bounds do not shrink that to
    // nothing.
    const SDL_Point fallback = SdlApplication::FitWindowSize(0, -5, {0, 0, 0, 0});
    EXPECT_EQ(fallback.x, 540);
    EXPECT_EQ(fallback.y, 960);
}

// The native box, where the canvas cannot draw.
TEST_F(SdlApplicationTest, NativeDialogButtonCallbackRunsInTheNextFramesInputStep) {
    ASSERT_NE(mApp->nativeDialogs(), nullptr);
    // The presenter below holds these variables by reference, so no box may still be waiting when
    // the test body ends; the pending count is checked for that near the end.
    std::vector<std::string> shown;
    std::vector<Uint32> flags;
    // The presenter hands back this button id, and 1 stands for the second button, "Keep". The
    // result after it plays the part of SDL's return value: 0 for a box that was shown, negative
    // for a failure.
    int answer = 1;
    int result = 0;
    mApp->nativeDialogs()->setPresenter([&](const SDL_MessageBoxData& data, int& buttonId) {
        // Never inside a frame: the box blocks.
        EXPECT_EQ(mEngine.step(), FrameStep::Idle);
        shown.push_back(std::string(data.title) + "|" + data.message);
        // The flags are those of the latest box only, while the texts pile up over several boxes
        // until the test clears them.
        flags.clear();
        for (int i = 0; i < data.numbuttons; ++i) {
            shown.push_back(data.buttons[i].text);
            flags.push_back(data.buttons[i].flags);
        }
        buttonId = answer;
        return result;
    });
    Journal pressed;
    FrameStep stepOfCallback = FrameStep::Idle;
    // The canvas has nothing to draw with: the dialogs go to the native box.
    mEngine.GetSystem<CanvasDrawSystem>()->setRenderer(nullptr);
    // The engine's service is still the canvas dialogs object; it passes the request on to its
    // fallback when the drawing system has no renderer.
    Dialogs& dialogs = *mEngine.GetSystem<Dialogs>();
    dialogs.Show("Reset progress?", "Every level will be locked again.",
                 {{"Reset", [&] { pressed.push_back("Reset"); }}, {"Keep", [&] {
                                                                       pressed.push_back("Keep");
                                                                       stepOfCallback =
                                                                           mEngine.step();
                                                                   }}});
    // This frame shows the box and keeps the answer. The callback must wait for the next frame, so
    // nothing is in the list of pressed buttons yet.
    mApp->RunFrame();
    EXPECT_EQ(shown, (std::vector<std::string>{"Reset progress?|Every level will be locked again.",
                                               "Reset", "Keep"}));
    ASSERT_EQ(flags.size(), 2u);
    // Return goes to the first button and Escape to the second, so each key has one clear answer.
    EXPECT_EQ(flags[0], static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT));
    EXPECT_EQ(flags[1], static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT));
    EXPECT_TRUE(pressed.empty());
    mApp->RunFrame();
    EXPECT_EQ(pressed, (Journal{"Keep"}));
    EXPECT_EQ(stepOfCallback, FrameStep::Input);

    // Closed without a choice, or not shown at all: no button was pressed. A dialog without
    // buttons still gets one to close it with.
    answer = -1;
    dialogs.Show("A", "closed", {{"Go", [&] { pressed.push_back("Go"); }}});
    result = -1;
    dialogs.Show("B", "failed", {{"Go", [&] { pressed.push_back("Go"); }}});
    mApp->RunFrame();
    result = 0;
    shown.clear();
    dialogs.Show("C", "none", {});
    // Two frames, since a callback queued by mistake in the first would only show up in the
    // second.
    mApp->RunFrame();
    mApp->RunFrame();
    EXPECT_EQ(pressed, (Journal{"Keep"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"C|none", "OK"}));
    EXPECT_EQ(mApp->nativeDialogs()->pendingCount(), 0u);
    EXPECT_FALSE(mApp->dialogs()->showing());
    mEngine.GetSystem<CanvasDrawSystem>()->setRenderer(&mApp->renderer());
}

// Reads a pixel of the window's last presented frame (dummy driver: the window surface).
Color WindowPixel(SDL_Window* window, int x, int y) {
    // The position counts from the top left corner with y downwards, unlike the game's own
    // coordinates. Rows are stepped by pitch in bytes, and the pixel is read as 32 bits.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_LockSurface(surface);
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface);
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    // Packs the channels as 0xRRGGBB: red 0x20, green 0x30 and blue 0x40 give 0x203040, which can
    // be compared directly with the colours the tests pass in.
    return Color::Hex((static_cast<std::uint32_t>(r) << 16) | (g << 8) | b);
}

TEST_F(SdlApplicationTest, CanvasDialogIsModalAndAnswersKeysAndThePointerInTheNextFrame) {
    Journal journal;
    FullScreenTarget(journal, Color::Hex(0xFF0000));
    CanvasDialogs& dialogs = *mApp->dialogs();
    dialogs.SetColors({Color::Hex(0x203040), Color::White(), Color::Hex(0x40C0B0),
                       Color::Hex(0x102030)});
    Journal pressed;
    FrameStep stepOfCallback = FrameStep::Idle;
    // The title is captured by value because the callback runs in a later frame, when the
    // parameter of this lambda is gone. The list and the step live as long as the test body and
    // are captured by reference.
    const auto show = [&](const std::string& title) {
        dialogs.Show(title, "Are you sure?",
                     {{"Yes", [&, title] { pressed.push_back(title + ":Yes"); }},
                      {"No", [&, title] {
                           pressed.push_back(title + ":No");
                           stepOfCallback = mEngine.step();
                       }}});
    };
    const auto key = [&](SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = code;
        Push(event);
    };
    show("A");
    show("B");
    mApp->RunFrame();
    EXPECT_TRUE(dialogs.showing());
    EXPECT_EQ(dialogs.title(), "A");
    // The count includes the dialog on screen: A is showing and B waits behind it.
    EXPECT_EQ(dialogs.queuedCount(), 2u);
    EXPECT_EQ(mApp->nativeDialogs()->pendingCount(), 0u);
    // Drawn over the game in the colours it was given; the game is shaded around it.
    EXPECT_EQ(WindowPixel(mApp->window(), mWidth / 2, mHeight / 2), Color::Hex(0x203040));
    // Of the game's red 0xFF only 0x73 is left under the shade, 115 of 255 or about 45 percent.
    // Only the red channel is compared.
    EXPECT_EQ(WindowPixel(mApp->window(), 2, 2).r, Color::Hex(0x730000).r);
    // The button Enter presses is marked: solid, the other a tint of it.
    ASSERT_NE(dialogs.ButtonAt(1), nullptr);
    EXPECT_EQ(dialogs.ButtonAt(0)->targetGraphic()->color(), Color::Hex(0x40C0B0));
    EXPECT_LT(dialogs.ButtonAt(1)->targetGraphic()->color().a, 0.5f);

    // Nothing reaches the game below: no press, no key.
    Mouse(SDL_MOUSEBUTTONDOWN, 4, 4);
    Mouse(SDL_MOUSEBUTTONUP, 4, 4);
    key(SDLK_UP);
    mApp->RunFrame();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(mEngine.GetSystem<Keyboard>()->WasPressed(Key::Up));

    // Escape answers the last button, in the input step of the next frame; then B is up.
    key(SDLK_ESCAPE);
    mApp->RunFrame();
    // The answer closes A and brings up B in this same frame, but A's callback is held back until
    // the next one. The game's keyboard must not see the Escape as its back key either.
    EXPECT_TRUE(pressed.empty());
    EXPECT_FALSE(mEngine.GetSystem<Keyboard>()->WasPressed(Key::Back));
    EXPECT_EQ(dialogs.title(), "B");
    mApp->RunFrame();
    EXPECT_EQ(pressed, (Journal{"A:No"}));
    EXPECT_EQ(stepOfCallback, FrameStep::Input);

    // Enter answers the first button.
    key(SDLK_RETURN);
    // The first frame takes the key and the second runs the callback.
    mApp->RunFrame();
    mApp->RunFrame();
    EXPECT_EQ(pressed, (Journal{"A:No", "B:Yes"}));
    EXPECT_FALSE(dialogs.showing());

    // A click on a button, at its place on screen.
    show("C");
    // The dialog needs a frame to appear before its button can be looked up and measured.
    mApp->RunFrame();
    Button* no = dialogs.ButtonAt(1);
    ASSERT_NE(no, nullptr);
    const Rect bounds = RectTransform::Of(no->gameObject())->screenRect();
    const Vector2 centre{bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f};
    // Goes from the button's place on screen back to a mouse position: divide by the input scale,
    // and flip y for the vertical axis. With an output 1536 high, a centre at y 600 and a scale of
    // 2, the mouse y is (1536 - 600) / 2 = 468.
    const int x = static_cast<int>(centre.x / mApp->input().scale().x);
    const int y = static_cast<int>((mApp->renderer().outputHeight() - centre.y) /
                                   mApp->input().scale().y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    mApp->RunFrame();
    EXPECT_FALSE(dialogs.showing());
    // The click has already closed the dialog, but its callback is not due until the next frame,
    // so the list still holds two entries.
    EXPECT_EQ(pressed.size(), 2u);
    mApp->RunFrame();
    EXPECT_EQ(pressed, (Journal{"A:No", "B:Yes", "C:No"}));

    // Gone: the game has its input and its picture back.
    Mouse(SDL_MOUSEBUTTONDOWN, 4, 4);
    Mouse(SDL_MOUSEBUTTONUP, 4, 4);
    mApp->RunFrame();
    // The same click that the dialog swallowed earlier now arrives. Without motion between press
    // and release there are no drag entries.
    EXPECT_EQ(journal, (Journal{"down", "up", "click"}));
    EXPECT_EQ(WindowPixel(mApp->window(), mWidth / 2, mHeight / 2), Color::Hex(0xFF0000));
}

// A quit, from SDL or from the window's close button, ends Run and the preferences are on disk.
TEST(SdlApplicationQuitTest, QuitEndsRunAndWritesThePreferences) {
    // This test does not use the fixture, so it has to choose the drivers itself before creating
    // an application.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "vorlix-none", 1);
    LogCapture log;
    for (const bool closeButton : {false, true}) {
        const std::filesystem::path dir = FreshDir(closeButton ? "close" : "quit");
        {
            Engine engine;
            // The preferences are opened before the application exists, on a directory of their
            // own for each of the two ways to quit.
            engine.OpenPrefs(dir);
            std::string error;
            auto app = SdlApplication::Create(engine, {}, error);
            ASSERT_NE(app, nullptr) << error;
            engine.prefs().SetInt("soundOn", 0);
            SDL_Event event{};
            if (closeButton) {
                event.type = SDL_WINDOWEVENT;
                // A close event concerns one window and must carry its id, while the general quit
                // event needs none.
                event.window.windowID = SDL_GetWindowID(app->window());
                event.window.event = SDL_WINDOWEVENT_CLOSE;
            } else {
                event.type = SDL_QUIT;
            }
            SDL_PushEvent(&event);
            EXPECT_EQ(app->Run(), 0);
            EXPECT_TRUE(engine.quitRequested());
            // The quit is already queued when Run starts, so exactly one frame is counted: the
            // loop must not go on after it.
            EXPECT_EQ(engine.frameCount(), 1u);
            // Read back while the engine still runs: the write happened on quitting.
            PrefsStore written(dir);
            EXPECT_TRUE(written.HasKey("soundOn")) << (closeButton ? "close button" : "SDL_QUIT");
        }
        // Outside the inner block, so the application and the engine are destroyed before their
        // directory is deleted.
        std::filesystem::remove_all(dir);
    }
}

// Failure is reported by a null result and a text in the error argument. The text must have no
// line break, so that it fits on a single line of output.
TEST(SdlApplicationCreateTest, WithoutAUsableVideoDriverSaysWhyInOneLine) {
    LogCapture log;
    setenv("SDL_VIDEODRIVER", "vorlix-none", 1);
    Engine engine;
    std::string error;
    EXPECT_EQ(SdlApplication::Create(engine, {}, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(SdlApplication::DisplayAvailable());

    // With no display at all SDL would pick its offscreen driver: that is no window.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(SdlApplication::Create(engine, {}, error), nullptr);
        EXPECT_EQ(error.rfind("no display", 0), 0u) << error;
        EXPECT_FALSE(SdlApplication::DisplayAvailable());
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(SdlDeviceTest, LocaleComesFromThePreferredLocales) {
    struct Case {
        const char* preferred;
        const char* language;
        const char* languageAndRegion;
    };
    // The first usable entry wins. A region in small letters is put in capitals, so "pt_br"
    // becomes "pt_BR"; a region made of digits, as in "es_419", is kept; and the one-letter entry
    // "x" is passed over in favour of "fr_CA".
    for (const Case& c : {Case{"ar_EG,en", "ar", "ar_EG"}, Case{"pt_br", "pt", "pt_BR"},
                          Case{"de", "de", "de"}, Case{"es_419", "es", "es_419"},
                          Case{"x,fr_CA", "fr", "fr_CA"}}) {
        setenv("SDL_PREFERRED_LOCALES", c.preferred, 1);
        LogCapture log;
        SdlDevice device;
        EXPECT_EQ(device.languageCode(), c.language) << c.preferred;
        EXPECT_EQ(device.languageAndRegionCode(), c.languageAndRegion) << c.preferred;
    }
    unsetenv("SDL_PREFERRED_LOCALES");
}

TEST(SdlDeviceTest, WithoutPreferredLocalesTheLocaleVariablesDecide) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* languageAndRegion;
    };
    // SDL reads LANG itself, so LANG is "C" here unless the case is about LANG's own form.
    for (const Case& c : {Case{"pt_BR.UTF-8", "", "C", "pt_BR"}, Case{"", "th_TH", "C", "th_TH"},
                          Case{"", "", "C", "en"}, Case{"C", "ja_JP.UTF-8", "C", "en"},
                          Case{"", "", "vi_VN.UTF-8", "vi_VN"}}) {
        setenv("SDL_PREFERRED_LOCALES", "", 1);
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        setenv("LANGUAGE", "", 1);
        // A new device for every case, made after the variables are set, so that no case sees the
        // locale of the one before.
        SdlDevice device;
        EXPECT_EQ(device.languageAndRegionCode(), c.languageAndRegion) << c.lcAll << c.lcMessages;
    }
    for (const char* variable :
         {"SDL_PREFERRED_LOCALES", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        unsetenv(variable);
    }
}

TEST(SdlDeviceTest, FrameRateAndFallbackDensity) {
    LogCapture log;
    SdlDevice device(nullptr, 96.0f);
    EXPECT_EQ(device.targetFrameRate(), 60);
    device.setTargetFrameRate(30);
    EXPECT_EQ(device.targetFrameRate(), 30);
    // A rate of 0 is raised to 1 and logged as a warning. The count of one warning also shows that
    // the valid rate of 30 was accepted without one.
    device.setTargetFrameRate(0);
    EXPECT_EQ(device.targetFrameRate(), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    // No video subsystem: no density reported, the given fallback is used.
    EXPECT_FLOAT_EQ(device.dpi(), 96.0f);
    // A fallback density that is not positive is itself replaced by the built-in one.
    EXPECT_FLOAT_EQ(SdlDevice(nullptr, -1.0f).dpi(), Device::FALLBACK_DPI);
}

// The refused list mixes other schemes, an empty text and something that looks like a command
// option with web addresses that contain a space or a line break. Each of the seven must log
// exactly one error.
TEST(SdlDeviceTest, OpensOnlyWebAndMailAddressesInTheBrowser) {
    LogCapture log;
    SdlDevice device;
    for (const char* bad :
         {"", "file:///etc/passwd", "--help", "javascript:alert(1)", "ftp://example.org",
          "https://example.org/a b", "https://example.org/\n--x"}) {
        EXPECT_FALSE(device.OpenURL(bad)) << bad;
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 7u);

    // SDL runs xdg-open: a stand-in early on PATH notes what it was given.
    const std::filesystem::path dir = FreshDir("url");
    const std::filesystem::path opened = dir / "opened";
    {
        // The stream is closed at the end of this block, before the script is run, since Linux
        // refuses to execute a file that is still open for writing. The script writes to a
        // temporary name and then renames it, so the awaited file appears only with its full text.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".tmp'\nmv '"
               << opened.string() << ".tmp' '" << opened.string() << "'\n";
    }
    chmod((dir / "xdg-open").c_str(), 0755);
    // Copied into a string before the variable is changed, because the pointer from getenv may not
    // survive setenv.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    // The question mark and the ampersand would mean something to a shell, so an exact match shows
    // that the address arrived whole as one argument.
    const std::string url = "https://example.org/vorlix?level=12&from=game";
    EXPECT_TRUE(device.OpenURL(url));
    setenv("PATH", oldPath.c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The script runs as a separate process, so its file may appear some time after the call
    // returns. If it never does, the wait ends after ten seconds and the comparison fails on an
    // empty text.
    while (!std::filesystem::exists(opened) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(opened);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), url);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlix
