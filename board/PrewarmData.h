#pragma once

#include <cstdint>

#include "platform/engine/Ref.h"

namespace vorlix {

class Reusable;

// How many copies of a template a pool makes in advance.
struct PrewarmData {
    Ref<Reusable> blueprint;
    std::int32_t count = 0;
};

}  // namespace vorlix
