#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {

class GameplayModel;

// The root of a tutorial overlay: a piece of UI with a text, placed on the board screen of
// its level. When the level is won the text fades out; nothing else of the overlay changes.
class TutorialView : public Component {
public:
    static constexpr float FADE_TIME = 0.3f;  // seconds of game time

    TutorialView() = default;

    // The overlay's text, recoloured per level; when the template sets none, the first text
    // below the overlay's root is used.
    Text* text() const { return mText.get(); }
    void setText(Text* text) { mText = text; }
    // The overlay's root rectangle (the one on its own object unless the template sets one).
    RectTransform* rectTransform() const { return mRectTransform.get(); }
    void setRectTransform(RectTransform* rect) { mRectTransform = rect; }

    // Handler of the hub's win: fades the text's render alpha from where it is to 0.
    void OnWin(GameplayModel& model);

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Task FadeText(float from);

    Ref<Text> mText;
    Ref<RectTransform> mRectTransform;
};

}  // namespace vorlix
