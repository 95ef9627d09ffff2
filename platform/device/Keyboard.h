#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/engine/EngineSystem.h"

namespace vorlix {

// The keys the game reacts to. Back is the Escape key on the desktop and the back key on a
// phone; Confirm is Enter (what a dialog's first button answers to).
// Tab moves a keyboard focus; Confirm is Enter (and Space).
enum class Key : std::uint8_t { Back, Up, Down, Left, Right, Confirm, Tab };
inline constexpr std::size_t KEY_COUNT = 7;

// Key presses fed by a backend (the SDL window, a headless script) and read by game code: a
// press queued before a frame counts as "pressed this frame" during that frame (frame step 1
// moves the queue into the frame's state).
class Keyboard : public EngineSystem {
public:
    void Press(Key key) { mQueued.push_back(key); }

    // Pressed in this frame (as often as it was pressed). While someone holds the keys, only
    // the latest holder reads them.
    bool WasPressed(Key key, const void* reader = nullptr) const {
        return PressCount(key, reader) > 0;
    }
    int PressCount(Key key, const void* reader = nullptr) const {
        return mHolders.empty() || mHolders.back() == reader ? mPressed[Index(key)] : 0;
    }
    // A modal screen made of components (a popup over the game) holds the keys while it is
    // up: the game below cannot read them, whichever of them runs first in the frame.
    void Hold(const void* holder) { mHolders.push_back(holder); }
    void Release(const void* holder) {
        const auto last = std::find(mHolders.rbegin(), mHolders.rend(), holder);
        if (last != mHolders.rend()) {
            mHolders.erase(std::next(last).base());
        }
    }
    const void* holder() const { return mHolders.empty() ? nullptr : mHolders.back(); }
    // Takes this frame's presses away from everything that reads the keys after this (a
    // modal dialog keeps them from the game).
    void Consume() { mPressed.fill(0); }

    void OnInput(Engine&) override {
        mPressed.fill(0);
        for (Key key : mQueued) {
            ++mPressed[Index(key)];
        }
        mQueued.clear();
    }

private:
    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

    std::vector<Key> mQueued;
    std::array<int, KEY_COUNT> mPressed{};
    std::vector<const void*> mHolders;
};

}  // namespace vorlix
