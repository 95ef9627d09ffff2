#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Vector2.h"

namespace vorlix {

// An integer 2D vector: a cell position, a board size or a unit direction. x grows to the
// right and y grows upward; row 0 is the bottom row.
struct Coords {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Coords() = default;
    constexpr Coords(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    static const Coords up;
    static const Coords down;
    static const Coords left;
    static const Coords right;
    static const Coords one;
    static const Coords zero;
    // The four unit directions, clockwise.
    static const std::array<Coords, 4> all;

    constexpr bool operator==(const Coords&) const = default;
    constexpr Coords operator+(Coords o) const { return {x + o.x, y + o.y}; }
    constexpr Coords operator-(Coords o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float value) const {
        return {static_cast<float>(x) * value, static_cast<float>(y) * value};
    }

    static constexpr std::int32_t Area(Coords coords) { return coords.x * coords.y; }
    // The unit direction `count` quarter turns clockwise from `coords`; anything that is not
    // a unit direction counts as up. `count` must be at least -4.
    static Coords Rotate(Coords coords, int count);

    constexpr bool Equals(const Coords& other) const { return *this == other; }
    std::size_t GetHashCode() const;
    std::string ToString() const;
};

constexpr Vector2 operator*(float value, Coords coords) {
    return coords * value;
}

inline constexpr Coords Coords::up{0, 1};
inline constexpr Coords Coords::down{0, -1};
inline constexpr Coords Coords::left{-1, 0};
inline constexpr Coords Coords::right{1, 0};
inline constexpr Coords Coords::one{1, 1};
inline constexpr Coords Coords::zero{0, 0};
inline constexpr std::array<Coords, 4> Coords::all{Coords::up, Coords::right, Coords::down,
                                                   Coords::left};

}  // namespace vorlix

template <>
struct std::hash<vorlix::Coords> {
    std::size_t operator()(const vorlix::Coords& c) const noexcept { return c.GetHashCode(); }
};
