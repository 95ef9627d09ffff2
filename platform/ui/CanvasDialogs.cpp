/*
 * Queues alert dialogs and shows the front one on a canvas built from ordinary UI objects, or
 * hands a dialog to the native fallback while nothing can be drawn. Show adds to the queue and
 * Present fills the panel from its front entry; a click or key ends in Press, which stores the
 * callback, drops the entry and presents the next. OnInput runs stored callbacks in a later frame,
 * before it reads the keys. The UI objects are built when first needed, then reused, and hidden
 * while the queue is empty.
 */
#include "platform/ui/CanvasDialogs.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/device/Keyboard.h"
#include "platform/text/Font.h"
#include "platform/text/TextAnalysis.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {
namespace {

// Canvas units (the 1080-wide reference).
constexpr Vector2 PANEL_SIZE{880.0f, 640.0f};
constexpr float PADDING = 60.0f;
constexpr float TITLE_HEIGHT = 110.0f;
constexpr int TITLE_FONT_SIZE = 60;
constexpr int MESSAGE_FONT_SIZE = 44;
constexpr int MIN_FONT_SIZE = 24;
constexpr float BUTTON_HEIGHT = 130.0f;
constexpr float BUTTON_GAP = 40.0f;
constexpr int BUTTON_FONT_SIZE = 46;
constexpr Color SHADE = Color::Hex(0x000000, 0.55f);

RectTransform& AddRect(GameObject& object) { return object.AddComponent<RectTransform>(); }

Text& AddText(GameObject& object, int fontSize, FontId font) {
    Text& text = object.AddComponent<Text>("", fontSize);
    text.setFont(font);
    text.setAlignment(TextAnchor::MiddleCenter);
    text.setWrap(true);
    text.setBalance(true);
    text.setAutoSize(true);
    text.setMinSize(MIN_FONT_SIZE);
    return text;
}

// Whether the dialog is in a right-to-left language: its title's (else its message's) first
// strong character says.
bool ReadsRightToLeft(const DialogRequest& request) {
    const std::string& text = request.title.empty() ? request.message : request.title;
    // Only the first line counts: without a line break find gives npos and substr keeps the whole
    // text. The items are not needed, just the direction that Itemize returns.
    const std::string_view paragraph = std::string_view(text).substr(0, text.find('\n'));
    std::vector<TextItem> items;
    return TextAnalysis::Itemize(paragraph, items);
}

const std::string& NoText() {
    static const std::string none;
    return none;
}

}  // namespace

CanvasDialogs::CanvasDialogs(Engine& engine, std::unique_ptr<Dialogs> fallback)
    : mEngine(engine), mFallback(std::move(fallback)) {}

CanvasDialogs::~CanvasDialogs() {
    // The panel may outlive this system (it is removed while the engine lives on): its
    // buttons must not call back into it.
    for (const Ref<Button>& button : mButtons) {
        if (Button* live = button.get()) {
            live->OnClick.Clear();
        }
    }
    if (GameObject* root = mRoot.get()) {
        mEngine.Destroy(*root);
    }
}

const std::string& CanvasDialogs::title() const {
    return mQueue.empty() ? NoText() : mQueue.front().title;
}

const std::string& CanvasDialogs::message() const {
    return mQueue.empty() ? NoText() : mQueue.front().message;
}

Button* CanvasDialogs::ButtonAt(std::size_t index) const {
    // The button objects stay in mButtons after a dialog closes, so the index check alone would
    // not tell that none is up.
    return showing() && index < mButtons.size() ? mButtons[index].get() : nullptr;
}

GameObject* CanvasDialogs::root() const { return mRoot.get(); }

bool CanvasDialogs::CanDraw() const {
    const CanvasDrawSystem* draw = mEngine.GetSystem<CanvasDrawSystem>();
    return draw != nullptr && draw->renderer() != nullptr;
}

void CanvasDialogs::Show(std::string title, std::string message,
                         std::vector<DialogButton> buttons) {
    if (mFallback && !CanDraw()) {
        mFallback->Show(std::move(title), std::move(message), std::move(buttons));
        return;
    }
    // Present divides by the number of buttons and OnInput subtracts one from it, so a request
    // must not be queued with an empty list.
    GiveDefaultButton(title, buttons);
    mQueue.push_back({std::move(title), std::move(message), std::move(buttons)});
    // Size one means nothing was up before; a later dialog only waits, and Press presents it once
    // those ahead are answered.
    if (mQueue.size() == 1) {
        // A press under way would otherwise finish as a swipe under the dialog.
        if (auto* events = mEngine.GetSystem<EventSystem>()) {
            events->input().Cancel();
        }
        Present();
    }
}

void CanvasDialogs::SetColors(const DialogColors& colors) {
    mColors = colors;
    if (mFallback) {
        mFallback->SetColors(colors);
    }
    Recolor();
}

void CanvasDialogs::Build() {
    GameObject& root = mEngine.CreateObject("DialogCanvas");
    // The queue lives in this system and not in a scene, so an open dialog has to keep its panel
    // through a scene load.
    root.setSurvivesSceneLoad(true);
    AddRect(root);
    root.AddComponent<Canvas>().setSortingOrder(SORTING_ORDER);
    mRoot = &root;

    GameObject& shade = mEngine.CreateObject("DialogShade", &root);
    AddRect(shade).Stretch();
    // A raycast target over the whole screen: no press reaches the game below.
    mShade = &shade.AddComponent<Image>(Sprite::None, SHADE);

    GameObject& panel = mEngine.CreateObject("DialogPanel", &root);
    AddRect(panel).setSizeDelta(PANEL_SIZE);
    // No colour is set on the panel or the texts here; Recolor does that at the end of Present.
    mPanel = &panel.AddComponent<Image>(Sprite::Cell);

    GameObject& title = mEngine.CreateObject("DialogTitle", &panel);
    auto& titleRect = AddRect(title);
    titleRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    titleRect.setPivot({0.5f, 1.0f});
    titleRect.setSizeDelta({-2.0f * PADDING, TITLE_HEIGHT});
    titleRect.setAnchoredPosition({0.0f, -PADDING * 0.75f});
    mTitle = &AddText(title, TITLE_FONT_SIZE, FONT_BOLD);

    GameObject& message = mEngine.CreateObject("DialogMessage", &panel);
    auto& messageRect = AddRect(message);
    messageRect.Stretch();
    // Between the title and the buttons.
    const float top = PADDING * 0.75f + TITLE_HEIGHT;
    // top is 45 + 110 = 155 and bottom 60 + 130 + 30 = 220, which leaves 640 - 375 = 265 units of
    // height. The centre moves up by (220 - 155) / 2 = 32.5, so the message spans -100 to 165
    // around the panel's centre.
    const float bottom = PADDING + BUTTON_HEIGHT + PADDING * 0.5f;
    messageRect.setSizeDelta({-2.0f * PADDING, -(top + bottom)});
    messageRect.setAnchoredPosition({0.0f, (bottom - top) * 0.5f});
    mMessage = &AddText(message, MESSAGE_FONT_SIZE, FONT_REGULAR);

    GameObject& row = mEngine.CreateObject("DialogButtons", &panel);
    auto& rowRect = AddRect(row);
    rowRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rowRect.setPivot({0.5f, 0.0f});
    rowRect.setSizeDelta({-2.0f * PADDING, BUTTON_HEIGHT});
    rowRect.setAnchoredPosition({0.0f, PADDING});
    mButtonRow = &row;
}

void CanvasDialogs::Present() {
    if (mQueue.empty()) {
        if (GameObject* root = mRoot.get()) {
            root->SetActive(false);
        }
        return;
    }
    if (!mRoot) {
        Build();
    }
    const DialogRequest& shown = mQueue.front();
    mTitle->setText(shown.title);
    mMessage->setText(shown.message);

    // One button object per button of this dialog: made when more are needed, the rest
    // switched off.
    GameObject& row = *mButtonRow;
    const std::size_t count = shown.buttons.size();
    // Spare buttons from a dialog with more of them stay in the list for reuse. An index therefore
    // keeps its position, and the click handler can capture it; mLabels grows in step, so one
    // index serves both.
    while (mButtons.size() < count) {
        const std::size_t index = mButtons.size();
        GameObject& object = mEngine.CreateObject("DialogButton" + std::to_string(index), &row);
        auto& rect = AddRect(object);
        rect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
        rect.setPivot({0.0f, 0.5f});
        object.AddComponent<Image>(Sprite::Cell);
        Button& button = object.AddComponent<Button>();
        button.OnClick.Add([this, index] { Press(index); });
        GameObject& label = mEngine.CreateObject("Label", &object);
        AddRect(label).Stretch();
        Text& text = AddText(label, BUTTON_FONT_SIZE, FONT_BOLD);
        text.setWrap(false);
        mButtons.push_back(&button);
        mLabels.push_back(&text);
    }
    // A right-to-left row reads from the right: the first button (Enter's) is the rightmost.
    const bool mirrored = ReadsRightToLeft(shown);
    const float rowWidth = PANEL_SIZE.x - 2.0f * PADDING;
    // The row is 880 - 120 = 760 units wide. Two buttons get (760 - 40) / 2 = 360 each, at x 0 and
    // 400; a single button gets all 760.
    const float width =
        (rowWidth - BUTTON_GAP * static_cast<float>(count - 1)) / static_cast<float>(count);
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        Button* button = mButtons[i].get();
        if (button == nullptr) {
            continue;
        }
        GameObject& object = button->gameObject();
        object.SetActive(i < count);
        if (i >= count) {
            continue;
        }
        auto* rect = RectTransform::Of(object);
        rect->setSizeDelta({width, 0.0f});
        // With two buttons in a mirrored row, button 0 goes to slot 1 at x 400. Only the place
        // changes: the index, and with it the key and the callback, stays.
        const std::size_t slot = mirrored ? count - 1 - i : i;
        rect->setAnchoredPosition({static_cast<float>(slot) * (width + BUTTON_GAP), 0.0f});
        mLabels[i]->setText(shown.buttons[i].title);
    }
    Recolor();
    mRoot->SetActive(true);
}

void CanvasDialogs::Recolor() {
    if (Image* panel = mPanel.get()) {
        panel->setColor(mColors.panel);
    }
    for (const Ref<Text>& text : {mTitle, mMessage}) {
        if (Text* live = text.get()) {
            live->setColor(mColors.text);
        }
    }
    // The button Enter presses (the first) is solid; the others are a tint of it, with the
    // panel's text colour.
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        if (Button* button = mButtons[i].get()) {
            if (Graphic* graphic = button->targetGraphic()) {
                // Starts from a copy of the set colour at every call, so the tint does not build
                // up: an alpha of 1 gives 0.4 however often this runs.
                Color color = mColors.button;
                if (i > 0) {
                    color.a *= SECONDARY_BUTTON_ALPHA;
                }
                graphic->setColor(color);
            }
        }
        if (Text* label = mLabels[i].get()) {
            label->setColor(i == 0 ? mColors.buttonText : mColors.text);
        }
    }
}

bool CanvasDialogs::Press(std::size_t index) {
    if (mQueue.empty() || index >= mQueue.front().buttons.size()) {
        return false;
    }
    // The callback is copied out before the erase destroys the request that holds it. The frame
    // number lets RunAnswers hold it back until a later frame.
    mAnswers.push_back({mQueue.front().buttons[index].onPress, mEngine.frameCount()});
    ++mAnsweredCount;
    mQueue.erase(mQueue.begin());
    Present();
    return true;
}

void CanvasDialogs::RunAnswers(std::uint64_t frame) {
    std::vector<Answer> due;
    for (auto it = mAnswers.begin(); it != mAnswers.end();) {
        // A click in the input step of frame 12 is stored with 12; in that same step 12 < 12
        // fails, and frame 13 runs it.
        if (it->frame < frame) {
            due.push_back(std::move(*it));
            it = mAnswers.erase(it);
        } else {
            ++it;
        }
    }
    // Due answers were moved out first because a callback may call Press, which appends to
    // mAnswers and could invalidate an iterator into it.
    for (const Answer& answer : due) {
        RunAnswer(answer.onPress);
    }
}

void CanvasDialogs::OnInput(Engine& engine) {
    // Comes before the showing() test: the last answered dialog leaves the queue empty while its
    // callback still waits here.
    RunAnswers(engine.frameCount());
    if (mFallback) {
        mFallback->OnInput(engine);
    }
    if (!showing()) {
        return;
    }
    if (Keyboard* keyboard = engine.GetSystem<Keyboard>()) {
        // Drawn over every screen, a dialog reads the keys whoever holds them. One answer a
        // frame: the next dialog does not take the same key stroke.
        const void* holder = keyboard->holder();
        if (keyboard->WasPressed(Key::Confirm, holder)) {
            Press(0);
        } else if (keyboard->WasPressed(Key::Back, holder)) {
            Press(mQueue.front().buttons.size() - 1);
        }
        // Done even when neither key was pressed, so that the game under the dialog does not act
        // on this frame's other keys.
        keyboard->Consume();
    }
}

}  // namespace vorlix
