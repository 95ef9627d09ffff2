#pragma once

#include <cstdint>

namespace vorlix {

// A solid colour of partial alpha laid over a row of 32-bit ARGB pixels, exactly as SDL's
// software blitter (its MMX path, the one x86-64 takes) lays a copy of a texture in that
// colour: per channel, where ⌊x⌋ is x rounded down and a the colour's alpha, from 1 to 254,
//
//   out.c = min(255, ⌊c · a / 256⌋ + ⌊d.c · (255 − a) / 256⌋)
//   out.a = min(255, ⌊255 · a / 256⌋ + ⌊d.a · (255 − a) / 256⌋)
//
// So a turned fill blended here looks as it did when SDL blended it, at a fraction of the
// cost: SDL reads the source and tests its alpha at every pixel.
class FillBlend {
public:
    // `argb` carries the alpha in its top byte; alpha 0 leaves the row, 255 fills it.
    static void Row(std::uint32_t argb, std::uint32_t* pixels, int count);
    // The same one pixel at a time, which the SSE2 path must equal.
    static void RowScalar(std::uint32_t argb, std::uint32_t* pixels, int count);
};

}  // namespace vorlix
