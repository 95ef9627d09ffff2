#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Dialogs.h"
#include "platform/engine/Ref.h"

namespace vorlix {

class Button;
class Engine;
class GameObject;
class Image;
class Text;

// Alert dialogs drawn on the game's own canvas: a modal panel over everything else, in the
// colours the game last set, with the title, the message and a row of buttons. The frames
// keep running while one is up; the board gets no input (a shade over the screen takes the
// pointer, and the keys of the frame are taken from the game). A button answers the
// pointer; Enter presses the first button and Escape the last. The row runs from the right in
// a right-to-left language. The pressed button's
// callback runs in the input step of the next frame. Dialogs shown while one is up wait
// their turn.
//
// Where the canvas cannot draw (no drawing system, or one without a renderer) a dialog goes
// to the fallback, the platform's native box, when there is one.
class CanvasDialogs : public Dialogs {
public:
    // After the keyboard and the event system in the input step: it reads what they took in.
    static constexpr int ORDER = 10;
    // Above every canvas of the game.
    static constexpr int SORTING_ORDER = 1000;
    // The buttons Enter does not press, as a fraction of the button colour's alpha.
    static constexpr float SECONDARY_BUTTON_ALPHA = 0.4f;

    explicit CanvasDialogs(Engine& engine, std::unique_ptr<Dialogs> fallback = nullptr);
    ~CanvasDialogs() override;
    CanvasDialogs(const CanvasDialogs&) = delete;
    CanvasDialogs& operator=(const CanvasDialogs&) = delete;

    void Show(std::string title, std::string message, std::vector<DialogButton> buttons) override;
    void SetColors(const DialogColors& colors) override;
    const DialogColors& colors() const { return mColors; }

    const DialogRequest* current() const override {
        return mQueue.empty() ? nullptr : &mQueue.front();
    }
    // The dialog on screen: its title and message, empty when none is up.
    bool showing() const { return !mQueue.empty(); }
    const std::string& title() const;
    const std::string& message() const;
    std::size_t queuedCount() const { return mQueue.size(); }
    Dialogs* fallback() const { return mFallback.get(); }

    // The panel's parts while a dialog is up (tests, scripts that press at a button).
    Button* ButtonAt(std::size_t index) const;
    GameObject* root() const;

    // Answers the dialog on screen as if its button `index` were pressed; false when there is
    // no dialog or no such button.
    bool Press(std::size_t index);
    // Dialogs answered so far, by any way: a script tells from it that its tap reached a button.
    std::uint64_t answeredCount() const { return mAnsweredCount; }

    void OnInput(Engine& engine) override;

private:
    struct Answer {
        std::function<void()> onPress;
        std::uint64_t frame;  // the frame it was given in; it runs in a later one
    };

    bool CanDraw() const;
    void Build();
    void Present();
    void Recolor();
    void RunAnswers(std::uint64_t frame);

    Engine& mEngine;
    std::unique_ptr<Dialogs> mFallback;
    DialogColors mColors;
    std::vector<DialogRequest> mQueue;  // the front one is on screen
    std::vector<Answer> mAnswers;
    std::uint64_t mAnsweredCount = 0;

    Ref<GameObject> mRoot;
    Ref<Image> mShade;
    Ref<Image> mPanel;
    Ref<Text> mTitle;
    Ref<Text> mMessage;
    Ref<GameObject> mButtonRow;
    std::vector<Ref<Button>> mButtons;
    std::vector<Ref<Text>> mLabels;
};

}  // namespace vorlix
