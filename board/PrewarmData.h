#pragma once

#include <cstdint>

#include "platform/engine/Ref.h"

namespace vorlix {

class Reusable;

// How many copies of a template a pool makes in advance: `count` as the pool is created, and
// `later` more a few a frame after that, so that a pool sized for the largest boards does not
// make the scene's first frame long.
struct PrewarmData {
    Ref<Reusable> blueprint;
    std::int32_t count = 0;
    std::int32_t later = 0;
};

}  // namespace vorlix
