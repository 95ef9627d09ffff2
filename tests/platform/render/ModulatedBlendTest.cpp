/*
 * Holds the blending kernels to one rule, worked out pixel by pixel in Expected. The source's
 * colour and alpha are first scaled by the modulation, then laid over the destination by the
 * resulting alpha. One test sweeps alphas and edge values through Blend, BlendScalar and Pixel;
 * the others check the extremes, the bounds of a block inside a larger buffer, and runs of equal
 * pixels. Blend overwrites its destination, so expected values are computed from pixels kept aside
 * or known beforehand.
 */
#include "platform/render/ModulatedBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorlix {
namespace {

using Modulation = ModulatedBlend::Modulation;

// Does not mask its arguments: a value over 255 would spill into the channel above, so computed
// ones are cut with & 0xFF first.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The rule as it is written, in plain integer division.
std::uint32_t Expected(std::uint32_t s, std::uint32_t d, Modulation m) {
    const auto channel = [](std::uint32_t p, int shift) { return (p >> shift) & 0xFF; };
    // Each product is cut to a whole number before the next step, and the kernels must lose the
    // same fractions: alpha 128 under modulation 140 gives 17920 / 255 = 70, not 70.27.
    const std::uint32_t a = channel(s, 24) * m.a / 255;
    const std::uint32_t mods[3] = {m.r, m.g, m.b};
    std::uint32_t out = (a + channel(d, 24) * (255 - a) / 255) << 24;
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const std::uint32_t c = channel(s, shift) * mods[k] / 255;
        // The sum cannot carry into the next channel, as the first term is at most a and the
        // second at most 255 - a. The colour is multiplied by a here, so the source is not
        // premultiplied.
        out |= (c * a / 255 + channel(d, shift) * (255 - a) / 255) << shift;
    }
    return out;
}

// Values at the edges of a byte and the middle, where rounding errors show.
const std::uint32_t EDGES[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
const std::uint32_t FEWER_EDGES[] = {0, 1, 128, 254, 255};

TEST(ModulatedBlendTest, EveryAlphaAndEdgeColourFollowsTheRuleInBothKernels) {
    // Every source alpha under every alpha modulation, with colours at the edges for the
    // source, the modulation and the destination; the rows are blended by both kernels.
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> destination;
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
        for (const std::uint32_t c : EDGES) {
            for (const std::uint32_t dc : FEWER_EDGES) {
                source.push_back(Argb(sa, c, 255 - c, c / 2));
                destination.push_back(Argb(dc, dc, 255 - dc, (dc * 7) & 0xFF));
            }
        }
    }
    // One row of 256 x 9 x 5 = 11520 pixels. That is a multiple of four, so pixels left over after
    // a four-pixel step are not met here but in the test of widths below.
    const int width = static_cast<int>(source.size());
    const std::ptrdiff_t pitch = width * 4;
    int wrong = 0;
    for (std::uint32_t ma = 0; ma < 256; ++ma) {
        for (const std::uint32_t mc : FEWER_EDGES) {
            const Modulation m{static_cast<std::uint8_t>(mc), static_cast<std::uint8_t>(255 - mc),
                               255, static_cast<std::uint8_t>(ma)};
            std::vector<std::uint32_t> vector = destination;
            std::vector<std::uint32_t> scalar = destination;
            ModulatedBlend::Blend(source.data(), pitch, vector.data(), pitch, width, 1, m);
            ModulatedBlend::BlendScalar(source.data(), pitch, scalar.data(), pitch, width, 1, m);
            for (int i = 0; i < width; ++i) {
                const std::uint32_t expected = Expected(source[i], destination[i], m);
                // A pixel counts once however many of the three disagree, and one check at the end
                // stands for over 14 million comparisons.
                wrong += vector[i] != expected || scalar[i] != expected ||
                         ModulatedBlend::Pixel(source[i], destination[i], m) != expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ModulatedBlendTest, NoAlphaKeepsTheDestinationAndFullAlphaReplacesIt) {
    const std::uint32_t d = Argb(200, 10, 20, 30);
    for (const std::uint32_t c : EDGES) {
        const std::uint32_t s = Argb(255, c, 255 - c, 99);
        EXPECT_EQ(ModulatedBlend::Pixel(Argb(0, c, c, c), d, {}), d);
        EXPECT_EQ(ModulatedBlend::Pixel(s, d, {255, 255, 255, 0}), d);
        // An empty Modulation acts as 255 in all four fields, so an opaque source replaces even
        // the destination's alpha of 200.
        EXPECT_EQ(ModulatedBlend::Pixel(s, d, {}), s);
        EXPECT_EQ(ModulatedBlend::Pixel(s, d, {0, 255, 255, 255}), Argb(255, 0, 255 - c, 99));
    }
}

TEST(ModulatedBlendTest, ABlockTouchesOnlyItsOwnPixelsAtAnyWidthAndPitch) {
    // Widths around the four-pixel step of the vector kernel, in rows with room either side.
    constexpr int PITCH = 16;
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        std::vector<std::uint32_t> source(PITCH * 3);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = Argb(static_cast<std::uint32_t>(i * 37) & 0xFF, 200, 100,
                             static_cast<std::uint32_t>(i) & 0xFF);
        }
        std::vector<std::uint32_t> destination(PITCH * 3, Argb(255, 1, 2, 3));
        const Modulation m{90, 180, 255, 140};
        // The block starts at column 1 of source row 0 and at column 2 of destination row 1, so
        // the two pointers sit at different offsets within a group of four pixels.
        ModulatedBlend::Blend(source.data() + 1, PITCH * 4, destination.data() + PITCH + 2,
                              PITCH * 4, width, 2, m);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < PITCH; ++x) {
                const bool inside = y >= 1 && x >= 2 && x < 2 + width;
                // Destination column x takes source column x - 1 and row y takes row y - 1: the
                // first pixel of the block, at 2,1, comes from source[1].
                const std::uint32_t expected =
                    inside ? Expected(source[(y - 1) * PITCH + x - 1], Argb(255, 1, 2, 3), m)
                           : Argb(255, 1, 2, 3);
                EXPECT_EQ(destination[y * PITCH + x], expected) << x << "," << y;
            }
        }
    }
}

TEST(ModulatedBlendTest, RunsOfClearAndOfOneColourFollowTheRuleWhereverTheyStart) {
    // A line of text is mostly clear and a card mostly one colour: runs of each, of lengths
    // and starts across the four-pixel step, between pixels that differ.
    std::vector<std::uint32_t> source;
    // Each pass adds 3 x run + 2 pixels, so the runs start at changing places within a group of
    // four; from length 7 on, a run holds a whole group wherever it starts.
    for (int run = 1; run <= 11; ++run) {
        // These clear pixels carry a colour, which must not show in the result.
        source.insert(source.end(), static_cast<std::size_t>(run), Argb(0, 200, 10, 10));
        source.push_back(Argb(128, 40, 50, 60));
        source.insert(source.end(), static_cast<std::size_t>(run), Argb(255, 250, 250, 250));
        source.push_back(Argb(0, 0, 0, 0));
        source.insert(source.end(), static_cast<std::size_t>(run), Argb(77, 1, 254, 128));
    }
    std::vector<std::uint32_t> destination(source.size());
    for (std::size_t i = 0; i < destination.size(); ++i) {
        destination[i] = Argb(255, static_cast<std::uint32_t>(i * 13) & 0xFF, 128,
                              static_cast<std::uint32_t>(i * 7) & 0xFF);
    }
    const int width = static_cast<int>(source.size());
    // Alpha 204 turns the opaque runs translucent, so copying them over the destination would be
    // wrong; the last modulation tints them as well.
    for (const Modulation m : {Modulation{}, Modulation{255, 255, 255, 204}, Modulation{90, 180, 255, 140}}) {
        std::vector<std::uint32_t> blended = destination;
        ModulatedBlend::Blend(source.data(), width * 4, blended.data(), width * 4, width, 1, m);
        int wrong = 0;
        for (int i = 0; i < width; ++i) {
            wrong += blended[i] != Expected(source[i], destination[i], m);
        }
        // Without the int the stream would print the byte as a character.
        EXPECT_EQ(wrong, 0) << "alpha " << int{m.a};
    }
}

}  // namespace
}  // namespace vorlix
