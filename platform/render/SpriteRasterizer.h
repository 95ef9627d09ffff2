#pragma once

#include <cstdint>

#include "platform/render/Bitmap.h"
#include "platform/render/Sprite.h"

namespace vorlix {

// Draws the game's sprites into RGBA8 bitmaps from signed distance functions, so every
// edge is anti-aliased over one pixel at whatever size is asked for.
//
// The cell, the block and the plain rectangle stretch to fill their bitmap (corner radii
// follow the shorter side); every other sprite keeps its proportions, centred in the
// largest square that fits, with a little margin so no edge touches the border.
class SpriteRasterizer {
public:
    static void Rasterize(Sprite sprite, int width, int height, Bitmap& out);
    // The same pixels into rows `pitch` bytes apart (a locked texture's), every byte of
    // the width x height written.
    static void Rasterize(Sprite sprite, int width, int height, std::uint8_t* pixels, int pitch);

    // Whether a sprite stretches to its rectangle instead of keeping its proportions.
    static bool FillsRect(Sprite sprite);
    // Whether rasterising costs little more than writing its pixels at any size (the rows
    // between a tile's corners are copies of one), so that a large one in motion is better
    // drawn afresh at its size than stretched from a bitmap made at another.
    static bool QuickAtAnySize(Sprite sprite) { return sprite == Sprite::Cell; }
};

}  // namespace vorlix
