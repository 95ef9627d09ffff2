/*
 * Shows a message at full alpha and lets a task hold it, then fade it to 0; a new message restarts
 * that sequence.
 */
#include "ui/Toast.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace vorlix {

void Toast::Show(const std::string& message) {
    if (!mGroup || !mText) {
        return;
    }
    // Otherwise the previous message's task would fade out the new one early.
    StopAllTasks();
    mText->setText(message);
    mGroup->setAlpha(1.0f);
    StartTask(Run());
}

Task Toast::Run() {
    co_await WaitSeconds{SHOW_SECONDS};
    for (float t = 0.0f; t < FADE_SECONDS && mGroup;) {
        co_await NextFrame{};
        t += engine().time().elapsed();
        mGroup->setAlpha(std::max(0.0f, 1.0f - t / FADE_SECONDS));
    }
    if (mGroup) {
        mGroup->setAlpha(0.0f);
    }
}

}  // namespace vorlix
