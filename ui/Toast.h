#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace vorlix {

// A short message over the game, in the HUD's look: shown at once, held, then faded out.
// It never takes a press.
class Toast : public Component {
public:
    static constexpr float SHOW_SECONDS = 2.0f;
    static constexpr float FADE_SECONDS = 0.25f;

    void setParts(CanvasGroup* group, Text* text) {
        mGroup = group;
        mText = text;
    }
    void Show(const std::string& message);
    bool showing() const { return mGroup && mGroup->alpha() > 0.0f; }
    std::string text() const { return mText ? mText->text() : std::string(); }

private:
    Task Run();

    Ref<CanvasGroup> mGroup;
    Ref<Text> mText;
};

}  // namespace vorlix
