#pragma once

#include <SDL.h>

#include <optional>

#include "platform/device/Keyboard.h"
#include "platform/base/Vector2.h"
#include "platform/ui/PointerInput.h"

namespace vorlix {

// Turns a window's SDL events into the engine's input: mouse and touch become one pointer
// stream in output pixels (origin top left, y down), keys become Keyboard presses.
//
// SDL reports every touch a second time as a mouse event (`which == SDL_TOUCH_MOUSEID`) and,
// where asked, every mouse press as a touch (`touchId == SDL_MOUSE_TOUCHID`); those copies
// are dropped. Only one pointer is followed at a time: the left mouse button or the first
// finger down; other buttons and fingers are ignored until it is released.
class SdlWindowInput {
public:
    SdlWindowInput(PointerInput& pointers, Keyboard& keyboard)
        : mPointers(&pointers), mKeyboard(&keyboard) {}

    // Mouse events come in window pixels, the renderer draws in output pixels; on a
    // high-density screen the two differ.
    void SetSizes(Vector2 windowSize, Vector2 outputSize);
    Vector2 scale() const { return mScale; }

    // True when the event was pointer or key input (handled or deliberately dropped).
    bool Handle(const SDL_Event& event);

    // Ends a press in progress without a click (the window lost focus, a dialog took over).
    void CancelPointer();
    bool pointerDown() const { return mSource != Source::None; }

    // The game's key for an SDL key, if it has one.
    static std::optional<Key> KeyFor(SDL_Keycode key);

private:
    enum class Source { None, Mouse, Touch };

    bool HandleMouseButton(const SDL_MouseButtonEvent& button);
    bool HandleFinger(const SDL_TouchFingerEvent& finger);
    Vector2 FromWindow(int x, int y) const;
    Vector2 FromTouch(float x, float y) const;

    PointerInput* mPointers;
    Keyboard* mKeyboard;
    Vector2 mScale{1.0f, 1.0f};
    Vector2 mOutput{0.0f, 0.0f};
    Source mSource = Source::None;
    SDL_FingerID mFinger = 0;
};

}  // namespace vorlix
