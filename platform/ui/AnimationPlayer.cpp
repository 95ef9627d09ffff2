/*
 * Keeps named keyframe states, runs one at a time and writes its sampled values to the element.
 * Activation or a caller starts a state through Play, and OnFrame moves it on through Advance;
 * both write through Apply. The current index, time and playing flag carry progress between
 * frames, and a finished state keeps its index and end time.
 */
#include "platform/ui/AnimationPlayer.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"

namespace vorlix {

void AnimationPlayer::AddState(AnimationState state) {
    for (AnimationState& existing : mStates) {
        if (existing.name == state.name) {
            // Replacing in place keeps the slot, so mCurrent, an index, still refers to the state
            // of this name.
            existing = std::move(state);
            return;
        }
    }
    mStates.push_back(std::move(state));
}

const AnimationState* AnimationPlayer::Find(std::string_view name) const {
    for (const AnimationState& state : mStates) {
        if (state.name == name) {
            return &state;
        }
    }
    return nullptr;
}

const std::string& AnimationPlayer::currentState() const {
    static const std::string none;
    return mCurrent >= 0 ? mStates[static_cast<std::size_t>(mCurrent)].name : none;
}

bool AnimationPlayer::Play(std::string_view name) {
    const AnimationState* state = Find(name);
    if (state == nullptr) {
        Log::Error("AnimationPlayer on \"" + gameObject().name() + "\": no state \"" +
                   std::string(name) + "\"");
        return false;
    }
    // Find points into mStates, so the difference is the index, which outlives a reallocation by
    // AddState.
    mCurrent = static_cast<int>(state - mStates.data());
    mTime = 0.0f;
    mPlaying = true;
    Apply(*state, 0.0f);
    return true;
}

void AnimationPlayer::Advance(float seconds) {
    // The negated comparison also turns away NaN, which would otherwise stick in mTime.
    if (!mPlaying || mCurrent < 0 || !(seconds >= 0.0f)) {
        return;
    }
    const AnimationState& state = mStates[static_cast<std::size_t>(mCurrent)];
    const float duration = state.duration();
    mTime += seconds;
    if (mTime < duration) {
        Apply(state, mTime);
        return;
    }
    if (state.loop && duration > 0.0f) {
        // Keeps the overshoot: with a duration of 2, reaching 2.5 resumes at 0.5. A looping state
        // of zero length finishes below instead.
        mTime = std::fmod(mTime, duration);
        Apply(state, mTime);
        return;
    }
    mTime = duration;
    Apply(state, duration);
    // Cleared before the event, so a handler that calls Play leaves the new state running.
    mPlaying = false;
    OnStateFinished.Raise(state.name);
}

void AnimationPlayer::Apply(const AnimationState& state, float time) {
    const UiTree::Parts parts = UiTree::PartsOf(gameObject());
    if (!state.alpha.empty()) {
        const float alpha = state.alpha.Sample(time);
        if (parts.group != nullptr) {
            parts.group->setAlpha(alpha);
        } else if (parts.graphic != nullptr) {
            parts.graphic->setRendererAlpha(alpha);
        }
    }
    if (parts.rect != nullptr) {
        if (!state.scale.empty()) {
            parts.rect->setLocalScale(state.scale.Sample(time));
        }
        if (!state.position.empty()) {
            parts.rect->setAnchoredPosition(state.position.Sample(time));
        }
    }
}

void AnimationPlayer::OnActivated() {
    if (!mDefaultState.empty()) {
        Play(mDefaultState);
    }
}

void AnimationPlayer::OnFrame() {
    Advance(time().elapsed());
}

}  // namespace vorlix
