/*
 * Turns SDL's mouse, touch and key events into presses of one pointer, in output pixels, and of a
 * few keys. mSource says which device holds the pointer: the first press claims it, and other
 * presses are ignored until it is released or cancelled. Handle returns true for the kinds of
 * event it deals with, even when it ignores the particular one. SetSizes supplies the factors that
 * positions are converted with.
 */
#include "platform/backends/sdl/SdlWindowInput.h"

namespace vorlix {

void SdlWindowInput::SetSizes(Vector2 windowSize, Vector2 outputSize) {
    mOutput = outputSize;
    // A minimised window can report zero; keep the last usable scale then.
    if (windowSize.x > 0.0f && windowSize.y > 0.0f && outputSize.x > 0.0f && outputSize.y > 0.0f) {
        // An 800 x 600 window over a 1600 x 1200 output gives a scale of 2, so a click at (100,
        // 50) becomes (200, 100).
        mScale = {outputSize.x / windowSize.x, outputSize.y / windowSize.y};
    }
}

// Several keys may share a meaning; one with none gives nullopt, and Handle then takes the event
// without a press.
std::optional<Key> SdlWindowInput::KeyFor(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            return Key::Confirm;
        case SDLK_TAB:
            return Key::Tab;
        default:
            return std::nullopt;
    }
}

bool SdlWindowInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return HandleMouseButton(event.button);
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id; they are dropped, since the
            // finger events carry them. Motion counts only while the left button holds the
            // pointer, so hovering moves nothing.
            if (event.motion.which != SDL_TOUCH_MOUSEID && mSource == Source::Mouse) {
                mPointers->Move(FromWindow(event.motion.x, event.motion.y));
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return HandleFinger(event.tfinger);
        case SDL_KEYDOWN:
            // Held keys repeat; the game wants one press per press.
            if (event.key.repeat == 0) {
                if (std::optional<Key> key = KeyFor(event.key.keysym.sym)) {
                    mKeyboard->Press(*key);
                }
            }
            return true;
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

bool SdlWindowInput::HandleMouseButton(const SDL_MouseButtonEvent& button) {
    // Other buttons are swallowed, not passed on.
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) {
        return true;
    }
    const Vector2 position = FromWindow(button.x, button.y);
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        if (mSource == Source::None) {
            mSource = Source::Mouse;
            mPointers->Press(position);
        }
    } else if (mSource == Source::Mouse) {
        mSource = Source::None;
        mPointers->Release(position);
    }
    return true;
}

bool SdlWindowInput::HandleFinger(const SDL_TouchFingerEvent& finger) {
    // The reverse case: touches SDL makes from the mouse, already handled as mouse events.
    if (finger.touchId == SDL_MOUSE_TOUCHID) {
        return true;
    }
    const Vector2 position = FromTouch(finger.x, finger.y);
    switch (finger.type) {
        case SDL_FINGERDOWN:
            if (mSource == Source::None) {
                mSource = Source::Touch;
                // Later events must match this finger: if a second one lands and lifts meanwhile,
                // nothing happens until the first moves or lifts.
                mFinger = finger.fingerId;
                mPointers->Press(position);
            }
            break;
        case SDL_FINGERMOTION:
            if (mSource == Source::Touch && finger.fingerId == mFinger) {
                mPointers->Move(position);
            }
            break;
        // Handle passes on three finger events, so this is the finger lifting.
        default:
            if (mSource == Source::Touch && finger.fingerId == mFinger) {
                mSource = Source::None;
                mPointers->Release(position);
            }
            break;
    }
    return true;
}

// With the source cleared, the button or finger lifting later is ignored, so no Release follows
// the Cancel.
void SdlWindowInput::CancelPointer() {
    if (mSource != Source::None) {
        mSource = Source::None;
        mPointers->Cancel();
    }
}

Vector2 SdlWindowInput::FromWindow(int x, int y) const {
    return {static_cast<float>(x) * mScale.x, static_cast<float>(y) * mScale.y};
}

Vector2 SdlWindowInput::FromTouch(float x, float y) const {
    // Touches are in 0..1 of the window (a drag may stray past the edge, as the mouse can).
    return {x * mOutput.x, y * mOutput.y};
}

}  // namespace vorlix
