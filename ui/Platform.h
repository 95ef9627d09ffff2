#pragma once

#include <cstdint>

namespace vorlix {

// The platform an object of a scene is meant for.
enum class Platform : std::uint8_t { none, android, ios };

}  // namespace vorlix
