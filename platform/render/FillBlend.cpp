/*
 * Blends one colour over a row of pixels, with a shift by 8 in place of a division by 255. Both
 * entry points let Trivial settle alpha 0 and 255, then call Prepare once for the row, which
 * leaves one product per channel for each pixel. Row takes four pixels at a time where SSE2 is
 * available and hands the remainder to BlendOne, the same arithmetic RowScalar uses throughout.
 */
#include "platform/render/FillBlend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix {
namespace {

struct Prepared {
    std::uint32_t alpha;
    std::uint32_t keep;     // 255 - alpha
    std::uint32_t add[4];   // b, g, r, a: the colour's share, the same at every pixel
};

Prepared Prepare(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    return {a,
            255 - a,
            {((argb & 0xFF) * a) >> 8, (((argb >> 8) & 0xFF) * a) >> 8,
             (((argb >> 16) & 0xFF) * a) >> 8, (255 * a) >> 8}};
}

inline std::uint32_t BlendOne(const Prepared& p, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t c = (d >> (8 * k)) & 0xFF;
        // With alpha 128 and a red of 200, `add` is 100 and `keep` 127; over a red of 100 this
        // gives 100 + 49 = 149.
        out |= std::min<std::uint32_t>(255, p.add[k] + ((c * p.keep) >> 8)) << (8 * k);
    }
    return out;
}

// The general formula is not exact at the ends: at alpha 0 a channel of 255 would become 255 * 255
// >> 8 = 254, so these two cases must not reach it.
bool Trivial(std::uint32_t argb, std::uint32_t* pixels, int count) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) {
        std::fill(pixels, pixels + count, argb);
    }
    return a == 0 || a == 255;
}

}  // namespace

void FillBlend::RowScalar(std::uint32_t argb, std::uint32_t* pixels, int count) {
    if (Trivial(argb, pixels, count)) {
        return;
    }
    const Prepared p = Prepare(argb);
    for (int i = 0; i < count; ++i) {
        pixels[i] = BlendOne(p, pixels[i]);
    }
}

void FillBlend::Row(std::uint32_t argb, std::uint32_t* pixels, int count) {
#if defined(__SSE2__)
    if (Trivial(argb, pixels, count)) {
        return;
    }
    const Prepared p = Prepare(argb);
    const auto lane = [](std::uint32_t v) { return static_cast<short>(v); };
    const __m128i keep = _mm_set1_epi16(lane(p.keep));
    // Two pixels' worth of shares, in the b, g, r, a order that unpacking gives the destination
    // bytes.
    const __m128i add = _mm_setr_epi16(lane(p.add[0]), lane(p.add[1]), lane(p.add[2]),
                                       lane(p.add[3]), lane(p.add[0]), lane(p.add[1]),
                                       lane(p.add[2]), lane(p.add[3]));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        // Each lane's product fits 16 bits; the sums saturate when packed, as SDL's do.
        const __m128i lo = _mm_add_epi16(
            add, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep), 8));
        const __m128i hi = _mm_add_epi16(
            add, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(lo, hi));
    }
    // The last one to three pixels: of 10, the loop above does 8 and this one 2.
    for (; i < count; ++i) {
        pixels[i] = BlendOne(p, pixels[i]);
    }
#else
    RowScalar(argb, pixels, count);
#endif
}

}  // namespace vorlix
