#pragma once

#include <vector>

namespace vorlix {

// A sound in memory: mono float samples in [-1, 1].
struct AudioClip {
    int sampleRate = 48000;
    std::vector<float> samples;

    bool empty() const { return samples.empty(); }
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f;
    }
};

}  // namespace vorlix
