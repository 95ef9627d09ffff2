#pragma once

#include <string>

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

    // The dialog's texts in the player's language; the constants above by default.
    struct Texts {
        std::string title = TITLE, message = MESSAGE, yes = YES, no = NO;
    };
    void setTexts(Texts texts) { mTexts = std::move(texts); }
    const Texts& texts() const { return mTexts; }

    // Shows the exit dialog.
    void OnBackButton();

protected:
    void OnFrame() override;

private:
    Texts mTexts;
};

}  // namespace vorlix
