#pragma once

#include "platform/engine/Component.h"

namespace vorlix {

// Answers the back key (Escape on a keyboard) with an exit confirmation; "Yes" quits the
// application cleanly, "No" goes on playing.
class BackButtonHandler : public Component {
public:
    static constexpr const char* TITLE = "Exit";
    static constexpr const char* MESSAGE = "Are you sure you want to stop playing? :(";
    static constexpr const char* YES = "Yes";
    static constexpr const char* NO = "No";

    // Shows the exit dialog.
    void OnBackButton();

protected:
    void OnFrame() override;
};

}  // namespace vorlix
