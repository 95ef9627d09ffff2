#pragma once

#include "platform/engine/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "ui/UIView.h"

namespace vorlix {

// The HUD of the gameplay scene: the level selector at the top, restart and hints in the
// bottom corners, the menu row (sound, sign-in, leaderboard, the data-use choice) between them that a tap on the
// board shows, the win icon that turns into the share button in the same place, and the hint
// strip above the board.
class GameplayHud {
public:
    // The names a script clicks.
    static constexpr const char* OBJECT_NAME = "HUD";
    static constexpr const char* RESTART_BUTTON = "RestartButton";
    static constexpr const char* HINTS_BUTTON = "HintsButton";
    static constexpr const char* SHARE_BUTTON = "ShareButton";
    static constexpr const char* SOUND_TOGGLE = "SoundToggle";
    static constexpr const char* SIGN_IN_TOGGLE = "SignInToggle";
    static constexpr const char* LEADERBOARD_BUTTON = "LeaderboardButton";
    // Opens the consent screen again, to change the answer.
    static constexpr const char* PRIVACY_BUTTON = "PrivacyButton";

    struct Parts {
        UIView* view = nullptr;
        // The whole HUD's group, hidden by the screen animator until the first board shows.
        CanvasGroup* group = nullptr;
    };

    GameplayHud() = delete;

    // Builds the HUD as the last child of `canvas`.
    static Parts Build(GameObject& canvas);
};

}  // namespace vorlix
