#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/Coords.h"

namespace vorlix {

// The four swipe directions by the names the tools, scripts and logs use.
struct NamedDirection {
    std::string_view name;
    Coords direction;
};

inline constexpr std::array<NamedDirection, 4> DIRECTION_NAMES{{
    {"up", Coords::up},
    {"down", Coords::down},
    {"left", Coords::left},
    {"right", Coords::right},
}};

// "up", "down", "left" or "right"; "?" for anything that is not a unit direction.
constexpr std::string_view DirectionName(Coords direction) {
    for (const NamedDirection& named : DIRECTION_NAMES) {
        if (named.direction == direction) {
            return named.name;
        }
    }
    return "?";
}

constexpr std::optional<Coords> ParseDirection(std::string_view text) {
    for (const NamedDirection& named : DIRECTION_NAMES) {
        if (named.name == text) {
            return named.direction;
        }
    }
    return std::nullopt;
}

}  // namespace vorlix
