#pragma once

#include <cstdint>

namespace vorlix {

// How one arrow of the hint strip is shown.
enum class HintState : std::uint8_t {
    Hidden = 0,
    Inactive = 1,
    Active = 2,
    Incorrect = 3,
};

}  // namespace vorlix
