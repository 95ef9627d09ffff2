#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix {

// A modulated copy blended over what is drawn: source pixels multiplied by a colour and an
// alpha, then laid over the destination. Pixels are 32-bit ARGB (alpha in the top byte). The
// rule, per pixel, where ⌊x⌋ is x rounded down and every division is by 255:
//
//   a  = ⌊sa · ma / 255⌋                    the source's alpha, modulated
//   c' = ⌊c · mc / 255⌋                     each colour channel, modulated
//   out.c = ⌊c' · a / 255⌋ + ⌊d.c · (255 − a) / 255⌋
//   out.a = a + ⌊d.a · (255 − a) / 255⌋
//
// So a source pixel of no alpha leaves the destination as it was, an opaque one at full
// modulation replaces it, and no channel can pass 255.
class ModulatedBlend {
public:
    struct Modulation {
        std::uint8_t r = 255;
        std::uint8_t g = 255;
        std::uint8_t b = 255;
        std::uint8_t a = 255;
    };

    // The rule for one pixel.
    static std::uint32_t Pixel(std::uint32_t source, std::uint32_t destination, Modulation m);

    // Blends a width x height block of `source` over `destination`; pitches in bytes. Uses
    // SSE2 where the machine has it, four pixels at a time.
    static void Blend(const std::uint32_t* source, std::ptrdiff_t sourcePitch,
                      std::uint32_t* destination, std::ptrdiff_t destinationPitch, int width,
                      int height, Modulation m);
    // The same one pixel at a time, which the SSE2 path must equal.
    static void BlendScalar(const std::uint32_t* source, std::ptrdiff_t sourcePitch,
                            std::uint32_t* destination, std::ptrdiff_t destinationPitch,
                            int width, int height, Modulation m);
};

}  // namespace vorlix
