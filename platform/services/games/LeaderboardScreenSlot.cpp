/*
 * Tracks the one open leaderboard screen and routes the back key to it. The screen can also close
 * itself through its buttons, without telling the slot, so each method asks open() about the
 * object's real state instead of relying on mScreen being set.
 */
#include "platform/services/games/LeaderboardScreenSlot.h"

#include "platform/device/Keyboard.h"
#include "platform/engine/Engine.h"

namespace vorlix {

bool LeaderboardScreenSlot::open() const {
    const GameObject* screen = mScreen.get();
    return screen != nullptr && !screen->destroyPending() && !screen->beingDestroyed();
}

void LeaderboardScreenSlot::Open(Engine& engine, const LeaderboardScreen::Content& content) {
    if (!open()) {
        mScreen = &LeaderboardScreen::Open(engine, content).gameObject();
    }
}

void LeaderboardScreenSlot::Close() {
    if (open()) {
        Destroy(*mScreen.get());
    }
    mScreen = nullptr;
}

void LeaderboardScreenSlot::OnInput(Engine& engine) {
    if (!open()) {
        return;
    }
    auto* keyboard = engine.GetSystem<Keyboard>();
    if (keyboard == nullptr) {
        return;
    }
    // Read first, because Consume takes the key presses away.
    const bool back = keyboard->WasPressed(Key::Back);
    keyboard->Consume();
    if (back) {
        Close();
    }
}

}  // namespace vorlix
