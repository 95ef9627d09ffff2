/*
 * Feeds hand-made SDL events to the window input and checks what comes out: one pointer stream in
 * output pixels, and key presses counted per game key. Events go in through Handle; pointer events
 * land in the PointerInput and keys in the Keyboard, both owned by the fixture, where the tests
 * read them back. One press is followed at a time, so the order of the events fed decides which
 * pointer owns the stream.
 */
#include "platform/backends/sdl/SdlWindowInput.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"

namespace vorlix {
namespace {

// A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch; 0 stands for a
// real mouse here.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.button.type = type;
    event.button.which = which;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// x and y are fractions of the window, not pixels. A touch id of SDL_MOUSE_TOUCHID marks a touch
// that SDL made from the mouse.
SDL_Event Finger(Uint32 type, float x, float y, SDL_TouchID touch = 7, SDL_FingerID finger = 1) {
    SDL_Event event{};
    event.tfinger.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event KeyDown(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    return event;
}

class SdlWindowInputTest : public ::testing::Test {
protected:
    // Window and output sizes are equal, so the scale is 1 and positions pass through unchanged
    // until a test sets other sizes.
    SdlWindowInputTest() : mInput(mPointers, mKeyboard) { mInput.SetSizes({540, 960}, {540, 960}); }

    // Handle must return true even for events that are then ignored, such as a second finger or an
    // unmapped key: the result tells the kind of event, not whether it had an effect.
    void Feed(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) {
            EXPECT_TRUE(mInput.Handle(event));
        }
    }
    std::vector<PointerEvent> Take() {
        std::vector<PointerEvent> taken;
        mPointers.TakeAll(taken);
        return taken;
    }
    static void ExpectStream(const std::vector<PointerEvent>& events,
                             const std::vector<PointerEvent>& expected) {
        // Must stay an ASSERT: it leaves this helper on a size mismatch, before the loop could
        // index past the shorter vector.
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].action, expected[i].action) << "event " << i;
            EXPECT_EQ(events[i].position, expected[i].position) << "event " << i;
        }
    }

    Engine mEngine;
    PointerInput mPointers;
    Keyboard mKeyboard;
    // Declared after mPointers and mKeyboard because its constructor takes both, and members are
    // built in declaration order.
    SdlWindowInput mInput;
};

TEST_F(SdlWindowInputTest, MouseAndTouchMergeIntoOneStreamWithoutSdlsCopies) {
    // A mouse drag, with the touch copies SDL may send of it.
    Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200),
          Finger(SDL_FINGERDOWN, 0.1f, 0.2f, SDL_MOUSE_TOUCHID), MouseMotion(150, 250),
          Finger(SDL_FINGERMOTION, 0.2f, 0.3f, SDL_MOUSE_TOUCHID),
          MouseButton(SDL_MOUSEBUTTONUP, 150, 250),
          Finger(SDL_FINGERUP, 0.2f, 0.3f, SDL_MOUSE_TOUCHID)});
    // A copy let through would show up as an extra event at another place: the first finger event
    // would be a press at 0.1 * 540, 0.2 * 960 = (54, 192).
    ExpectStream(Take(), {{PointerAction::Press, {100, 200}},
                          {PointerAction::Move, {150, 250}},
                          {PointerAction::Release, {150, 250}}});

    // A touch drag (0..1 of the window), with the mouse copies SDL sends of it.
    Feed({Finger(SDL_FINGERDOWN, 0.5f, 0.25f),
          MouseButton(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_TOUCH_MOUSEID),
          Finger(SDL_FINGERMOTION, 0.5f, 0.5f), MouseMotion(270, 480, SDL_TOUCH_MOUSEID),
          Finger(SDL_FINGERUP, 0.5f, 0.5f),
          MouseButton(SDL_MOUSEBUTTONUP, 270, 480, SDL_TOUCH_MOUSEID)});
    // Positions come from the fractions: 0.5 * 540 = 270 and 0.25 * 960 = 240.
    ExpectStream(Take(), {{PointerAction::Press, {270, 240}},
                          {PointerAction::Move, {270, 480}},
                          {PointerAction::Release, {270, 480}}});
}

TEST_F(SdlWindowInputTest, FollowsOnePointerAndIgnoresTheRest) {
    Feed({MouseMotion(10, 10),  // hovering: nothing pressed
          MouseButton(SDL_MOUSEBUTTONDOWN, 20, 20, 0, SDL_BUTTON_RIGHT),
          Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 7, 1),
          Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 7, 2),  // a second finger
          MouseButton(SDL_MOUSEBUTTONDOWN, 30, 30),  // the mouse while a finger is down
          Finger(SDL_FINGERMOTION, 0.2f, 0.2f, 7, 2), Finger(SDL_FINGERUP, 0.2f, 0.2f, 7, 2),
          MouseButton(SDL_MOUSEBUTTONUP, 30, 30), Finger(SDL_FINGERUP, 0.5f, 0.5f, 7, 1)});
    // Only finger 1 is followed. The other finger's and the mouse's releases come first, yet the
    // one release is at finger 1's place, 0.5 * 540, 0.5 * 960 = (270, 480).
    ExpectStream(Take(),
                 {{PointerAction::Press, {270, 480}}, {PointerAction::Release, {270, 480}}});
    EXPECT_FALSE(mInput.pointerDown());

    // Losing the pointer mid-press cancels it, once.
    Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5)});
    mInput.CancelPointer();
    // Nothing is pressed any more, so this adds no second Cancel, and the button-up that follows
    // adds no Release.
    mInput.CancelPointer();
    Feed({MouseButton(SDL_MOUSEBUTTONUP, 5, 5)});
    ExpectStream(Take(), {{PointerAction::Press, {5, 5}}, {PointerAction::Cancel, {}}});
}

TEST_F(SdlWindowInputTest, HighDensityScalesWindowPixelsToOutputPixels) {
    // A 540 × 960 window drawn at 1080 × 1920.
    mInput.SetSizes({540, 960}, {1080, 1920});
    Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), MouseMotion(270, 480),
          MouseButton(SDL_MOUSEBUTTONUP, 540, 960), Finger(SDL_FINGERDOWN, 0.25f, 0.75f)});
    // Mouse positions are doubled, (100, 200) to (200, 400). The finger's fractions end up in
    // output pixels too: 0.25 * 1080 = 270 and 0.75 * 1920 = 1440.
    ExpectStream(Take(), {{PointerAction::Press, {200, 400}},
                          {PointerAction::Move, {540, 960}},
                          {PointerAction::Release, {1080, 1920}},
                          {PointerAction::Press, {270, 1440}}});
    // A minimised window reports no size: the last scale stays.
    mInput.SetSizes({0, 0}, {0, 0});
    EXPECT_EQ(mInput.scale(), Vector2(2, 2));
}

TEST_F(SdlWindowInputTest, KeysBecomeTheGamesKeysOncePerPress) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    for (const Case& c :
         {Case{SDLK_ESCAPE, Key::Back}, Case{SDLK_AC_BACK, Key::Back}, Case{SDLK_UP, Key::Up},
          Case{SDLK_DOWN, Key::Down}, Case{SDLK_LEFT, Key::Left}, Case{SDLK_RIGHT, Key::Right},
          Case{SDLK_RETURN, Key::Confirm}, Case{SDLK_KP_ENTER, Key::Confirm},
          Case{SDLK_SPACE, Key::Confirm}, Case{SDLK_TAB, Key::Tab}}) {
        Feed({KeyDown(c.sdl), KeyDown(c.sdl, 1), KeyDown(SDLK_a)});
        // Several cases share a key, as Escape and AC_BACK share Back, and each still expects a
        // count of 1, so presses of the case before must not carry over past this call.
        mKeyboard.OnInput(mEngine);
        EXPECT_EQ(mKeyboard.PressCount(c.key), 1) << SDL_GetKeyName(c.sdl);
    }
    EXPECT_FALSE(SdlWindowInput::KeyFor(SDLK_a).has_value());
    SDL_Event other{};
    other.type = SDL_QUIT;
    EXPECT_FALSE(mInput.Handle(other));
}

}  // namespace
}  // namespace vorlix
