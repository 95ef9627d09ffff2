/*
 * Fades the overlay's text when a level is won. The win handler is subscribed only between
 * activation and deactivation, and each win starts a task that lowers the text's render alpha
 * frame by frame.
 */
#include "ui/TutorialView.h"

#include <algorithm>

#include "core/Gameplay.h"
#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {

void TutorialView::OnCreated() {
    if (!mRectTransform) {
        mRectTransform = GetComponent<RectTransform>();
    }
    if (!mText) {
        mText = gameObject().GetComponentInChildren<Text>(true);
    }
}

void TutorialView::OnActivated() {
    Gameplay::OnWin.Add(this, &TutorialView::OnWin);
}

void TutorialView::OnDeactivated() {
    Gameplay::OnWin.Remove(this, &TutorialView::OnWin);
}

void TutorialView::OnWin(GameplayModel& /*model*/) {
    Text* text = mText.get();
    if (text == nullptr) {
        return;
    }
    // A second win during the fade carries on from the alpha reached so far.
    StopAllTasks();
    StartTask(FadeText(text->rendererAlpha()));
}

Task TutorialView::FadeText(float from) {
    const double start = time().gameTime();
    for (;;) {
        // Looked up again after every suspension, since the text may be gone by the next frame.
        Text* text = mText.get();
        if (text == nullptr) {
            co_return;
        }
        const float t = static_cast<float>((time().gameTime() - start) / FADE_TIME);
        if (t >= 1.0f) {
            text->setRendererAlpha(0.0f);
            co_return;
        }
        // With from = 0.8, 0.15 s into the 0.3 s fade t is 0.5 and the alpha 0.4; a win at that
        // moment starts a new full-length fade from 0.4.
        text->setRendererAlpha(from * (1.0f - std::max(t, 0.0f)));
        co_await NextFrame{};
    }
}

}  // namespace vorlix
