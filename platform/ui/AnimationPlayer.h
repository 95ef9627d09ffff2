#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/base/Event.h"
#include "platform/engine/Transient.h"
#include "platform/ui/AnimationState.h"

namespace vorlix {

// Plays named states on its element, one at a time, in game time: alpha goes to the
// element's canvas group (or, without one, its graphic's renderer alpha), scale to its local
// scale, position to its anchored position. A state that does not loop holds its last
// values when it ends and raises OnStateFinished. The default state, when set, plays each
// time the player becomes active.
class AnimationPlayer final : public Component {
public:
    AnimationPlayer() = default;

    void AddState(AnimationState state);
    bool HasState(std::string_view name) const { return Find(name) != nullptr; }
    const std::string& defaultState() const { return mDefaultState; }
    void setDefaultState(std::string name) { mDefaultState = std::move(name); }

    // Starts `name` from its beginning and applies its first values at once. False (with an
    // error logged) for a state it does not have.
    bool Play(std::string_view name);
    // Stops where it is; the values stay as last applied.
    void Stop() { mPlaying = false; }
    bool isPlaying() const { return mPlaying; }
    // The state playing or last played; empty before the first.
    const std::string& currentState() const;
    float stateTime() const { return mTime; }

    // Advances the state by `seconds` (OnFrame does this with the frame's elapsed time).
    void Advance(float seconds);

    Transient<Event<const std::string&>> OnStateFinished;

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    const AnimationState* Find(std::string_view name) const;
    void Apply(const AnimationState& state, float time);

    std::vector<AnimationState> mStates;
    std::string mDefaultState;
    int mCurrent = -1;
    float mTime = 0.0f;
    bool mPlaying = false;
};

}  // namespace vorlix
