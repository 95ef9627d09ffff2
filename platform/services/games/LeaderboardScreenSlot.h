#pragma once

#include "platform/engine/Ref.h"
#include "platform/services/games/LeaderboardScreen.h"

namespace vorlix {

class Engine;
class GameObject;

// Where game services keep their leaderboard screen: at most one open at a time, closed by
// the back key. While it is open it takes every key, so that neither the back key nor the
// arrows reach the game under it.
class LeaderboardScreenSlot {
public:
    bool open() const;
    // Builds the screen unless one is open already.
    void Open(Engine& engine, const LeaderboardScreen::Content& content);
    // Destroys the screen at the end of the frame; nothing when none is open.
    void Close();
    // The engine's input step, while the screen is open.
    void OnInput(Engine& engine);

private:
    Ref<GameObject> mScreen;
};

}  // namespace vorlix
