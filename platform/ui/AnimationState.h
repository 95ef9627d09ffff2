#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Vector2.h"

namespace vorlix {

// Keyframes of one value over time (seconds from the state's start), sampled with straight
// lines between keys and held before the first and after the last.
template <typename T>
struct AnimationTrack {
    struct Key {
        float time;
        T value;
    };
    std::vector<Key> keys;  // in ascending time

    bool empty() const { return keys.empty(); }
    float duration() const { return keys.empty() ? 0.0f : keys.back().time; }

    T Sample(float time) const {
        if (keys.empty()) {
            return T{};
        }
        if (time <= keys.front().time) {
            return keys.front().value;
        }
        for (std::size_t i = 1; i < keys.size(); ++i) {
            const Key& to = keys[i];
            if (time < to.time) {
                const Key& from = keys[i - 1];
                const float span = to.time - from.time;
                const float t = span > 0.0f ? (time - from.time) / span : 1.0f;
                return from.value + (to.value - from.value) * t;
            }
        }
        return keys.back().value;
    }
};

// A named state of an animation player: what it does to an element's alpha, scale and
// anchored position over time. Tracks left empty leave that value alone.
struct AnimationState {
    std::string name;
    bool loop = false;
    AnimationTrack<float> alpha;
    AnimationTrack<Vector2> scale;
    AnimationTrack<Vector2> position;

    float duration() const {
        return std::max({alpha.duration(), scale.duration(), position.duration()});
    }
};

}  // namespace vorlix
