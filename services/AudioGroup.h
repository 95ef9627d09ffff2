#pragma once

#include <vector>

#include "platform/audio/AudioSystem.h"

namespace vorlix {

// A set of interchangeable clips, one of which is picked at random each time.
struct AudioGroup {
    std::vector<SoundClip> clips;

    // A uniformly chosen clip, drawn from the shared random generator; none (with a warning)
    // when the group is empty.
    SoundClip GetRandom() const;
};

}  // namespace vorlix
