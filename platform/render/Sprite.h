#pragma once

#include <cstdint>
#include <string_view>

namespace vorlix {

// The game's sprites. None are stored as files: each is drawn by SpriteRasterizer at the
// pixel size it is shown at. All are white (the block is white and light grey) so that a
// tint at draw time gives every colour from one shape.
enum class Sprite : std::uint8_t {
    None,          // no shape: a plain rectangle of the draw colour
    Cell,          // rounded tile filling its rectangle
    Block,         // rounder square with an inner highlight
    TeleportRing,  // thin ring
    Arrow,         // points right at rotation 0
    Incorrect,     // a cross
    Win,           // a check mark
    Restart,       // circular arrow, clockwise
    Hints,         // light bulb
    HintsOn,       // light bulb, smaller, with rays: lit
    Share,         // three linked nodes
    SoundOn,       // speaker with waves
    SoundOff,      // speaker with a cross
    SignIn,        // person
    Leaderboard,   // three bars
    ChevronLeft,
    ChevronRight,
    Particle,  // soft round dot, fading to the edge
    SignInOff,     // person struck through: signed out
    Privacy,       // shield outline with a check mark: the data-use choice
    Count
};

constexpr int SPRITE_COUNT = static_cast<int>(Sprite::Count);

std::string_view SpriteName(Sprite sprite);

}  // namespace vorlix
