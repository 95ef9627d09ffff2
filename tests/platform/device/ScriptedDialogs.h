#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/Dialogs.h"

namespace vorlix {

// Dialogs for tests of the code that shows them: the shown dialogs queue up, the oldest is the
// one "on screen", and the test presses a button by its title; the answer runs at once.
class ScriptedDialogs : public Dialogs {
public:
    using Shown = DialogRequest;

    void Show(std::string title, std::string message, std::vector<DialogButton> buttons) override {
        GiveDefaultButton(title, buttons);
        mShown.push_back({std::move(title), std::move(message), std::move(buttons)});
    }

    // Kept only to be read back: nothing is drawn.
    void SetColors(const DialogColors& colors) override { mColors = colors; }
    const DialogColors& colors() const { return mColors; }

    const Shown* current() const override { return mShown.empty() ? nullptr : &mShown.front(); }

    // Presses the button titled `title` on the current dialog and closes it; false (nothing
    // happens) when no dialog is shown or it has no such button.
    bool Press(const std::string& title) {
        if (mShown.empty()) {
            return false;
        }
        for (const DialogButton& button : mShown.front().buttons) {
            if (button.title == title) {
                std::function<void()> onPress = button.onPress;
                mShown.erase(mShown.begin());
                RunAnswer(onPress);
                return true;
            }
        }
        return false;
    }

private:
    std::vector<Shown> mShown;
    DialogColors mColors;
};

}  // namespace vorlix
