/*
 * Lays a straight-alpha ARGB source over an ARGB destination, after multiplying the source by a
 * colour and an alpha. Blend and BlendScalar go through BlendBlock to one of the BlendRows
 * variants, which differ in whether they multiply the colour and whether they may use SSE2. The
 * vector loop takes groups of four pixels, and BlendOne does whatever is left of each row. Both
 * round down after each product in the same order, so they give equal results; a change to one
 * needs the same change in the other.
 */
#include "platform/render/ModulatedBlend.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix {
namespace {

// x / 255 rounded down, exactly, for x up to 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
    // The product stays below 2^32 over that range. For example, 25500 gives 100 and 25499 gives
    // 99.
    return (x * 0x8081u) >> 23;
}

template <bool MODULATE_COLOR>
inline std::uint32_t BlendOne(std::uint32_t s, std::uint32_t d, ModulatedBlend::Modulation m) {
    const std::uint32_t sa = Div255((s >> 24) * m.a);
    std::uint32_t sr = (s >> 16) & 0xFF;
    std::uint32_t sg = (s >> 8) & 0xFF;
    std::uint32_t sb = s & 0xFF;
    if constexpr (MODULATE_COLOR) {
        sr = Div255(sr * m.r);
        sg = Div255(sg * m.g);
        sb = Div255(sb * m.b);
    }
    sr = Div255(sr * sa);
    sg = Div255(sg * sa);
    sb = Div255(sb * sa);
    const std::uint32_t keep = 255 - sa;
    // With a source alpha of 128, a red of 200 and no modulation, `sr` is 100 and `keep` 127; over
    // an opaque red of 100 the result is 100 + 49 = 149, and the alpha is 128 + 127 = 255.
    const std::uint32_t dr = sr + Div255(keep * ((d >> 16) & 0xFF));
    const std::uint32_t dg = sg + Div255(keep * ((d >> 8) & 0xFF));
    const std::uint32_t db = sb + Div255(keep * (d & 0xFF));
    const std::uint32_t da = sa + Div255(keep * (d >> 24));
    // No channel can spill into its neighbour: a premultiplied colour is at most `sa` and the
    // destination's part at most 255 - `sa`.
    return (da << 24) | (dr << 16) | (dg << 8) | db;
}

#if defined(__SSE2__)
__m128i Div255(__m128i x) {  // per 16-bit lane, exact for x up to 255 * 255
    // At the top of the range, 65025 + 1 + 254 = 65280 still fits the lane and shifts down to 255,
    // while 65024 gives 254.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
}

// Two pixels in 16-bit lanes (b, g, r, a each): each product of two bytes fits a lane. The
// source's part, its colour times its alpha, and what it leaves of the destination.
template <bool MODULATE_COLOR>
void SourceTwo(__m128i s, __m128i modulation, __m128i alphaMod, __m128i& premultiplied,
               __m128i& keep) {
    if constexpr (MODULATE_COLOR) {
        s = Div255(_mm_mullo_epi16(s, modulation));  // the alpha lane is multiplied by 255
    }
    // Copies each pixel's alpha into all four of its lanes; the low shuffle serves the first pixel
    // and the high one the second.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(3, 3, 3, 3));
    alpha = Div255(_mm_mullo_epi16(alpha, alphaMod));
    // The colour times alpha; the alpha lane, set to 255 first, comes out as alpha.
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opaque =
        _mm_or_si128(_mm_andnot_si128(alphaLane, s), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
    premultiplied = Div255(_mm_mullo_epi16(opaque, alpha));
    keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
}

__m128i OverTwo(__m128i premultiplied, __m128i keep, __m128i d) {
    return _mm_add_epi16(premultiplied, Div255(_mm_mullo_epi16(keep, d)));
}
#endif

template <bool MODULATE_COLOR, bool VECTOR>
void BlendRows(const std::uint32_t* source, std::ptrdiff_t sourcePitch, std::uint32_t* destination,
               std::ptrdiff_t destinationPitch, int width, int height,
               ModulatedBlend::Modulation m) {
#if defined(__SSE2__)
    // Follows the b, g, r, a lane order of unpacked pixels. The 255 leaves the alpha lane
    // unchanged, because alpha has its own multiplier below.
    const __m128i modulation = _mm_setr_epi16(m.b, m.g, m.r, 255, m.b, m.g, m.r, 255);
    const __m128i alphaMod = _mm_set1_epi16(m.a);
#endif
    for (int y = 0; y < height; ++y) {
        // Pitches count bytes, not pixels, so the step to a row is made on byte pointers.
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const std::uint8_t*>(source) + y * sourcePitch);
        auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(destination) +
                                                     y * destinationPitch);
        int i = 0;
#if defined(__SSE2__)
        if constexpr (VECTOR) {
            const __m128i zero = _mm_setzero_si128();
            // Most of a card is one colour and most of a line of text clear: four clear
            // pixels leave the destination as it is, and four like the four before reuse
            // their source part.
            __m128i last = _mm_setzero_si128();
            // These start as the parts of four clear pixels, to match the zero in `last`.
            __m128i premultipliedLo = zero;
            __m128i keepLo = _mm_set1_epi16(255);
            __m128i premultipliedHi = zero;
            __m128i keepHi = keepLo;
            for (; i + 4 <= width; i += 4) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                // Only alpha is tested, and all four must be zero; one visible pixel sends the
                // whole group on. Skipping leaves `last` and its parts alone, so a colour that
                // resumes after a gap is still reused.
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) {
                    continue;
                }
                // Compared position by position, so a repeating pattern of four pixels is reused
                // as well as a flat colour.
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, last)) != 0xFFFF) {
                    SourceTwo<MODULATE_COLOR>(_mm_unpacklo_epi8(s, zero), modulation, alphaMod,
                                              premultipliedLo, keepLo);
                    SourceTwo<MODULATE_COLOR>(_mm_unpackhi_epi8(s, zero), modulation, alphaMod,
                                              premultipliedHi, keepHi);
                    last = s;
                }
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
                const __m128i lo = OverTwo(premultipliedLo, keepLo, _mm_unpacklo_epi8(d, zero));
                const __m128i hi = OverTwo(premultipliedHi, keepHi, _mm_unpackhi_epi8(d, zero));
                // The sums are at most 255, so packing them back to bytes alters none.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
            }
        }
#endif
        // Continues from where the vector loop stopped: at a width of 10 it does the last 2
        // pixels, and without that loop the whole row.
        for (; i < width; ++i) {
            dst[i] = BlendOne<MODULATE_COLOR>(src[i], dst[i], m);
        }
    }
}

template <bool VECTOR>
void BlendBlock(const std::uint32_t* source, std::ptrdiff_t sourcePitch, std::uint32_t* destination,
                std::ptrdiff_t destinationPitch, int width, int height,
                ModulatedBlend::Modulation m) {
    // At full colour the colour products are the channels themselves: skip them.
    if (m.r != 255 || m.g != 255 || m.b != 255) {
        BlendRows<true, VECTOR>(source, sourcePitch, destination, destinationPitch, width, height,
                                m);
    } else {
        BlendRows<false, VECTOR>(source, sourcePitch, destination, destinationPitch, width, height,
                                 m);
    }
}

}  // namespace

std::uint32_t ModulatedBlend::Pixel(std::uint32_t source, std::uint32_t destination,
                                    Modulation m) {
    // The colour products are always taken here. At 255 they return the channel itself, so the
    // result equals that of the variant that skips them.
    return BlendOne<true>(source, destination, m);
}

void ModulatedBlend::Blend(const std::uint32_t* source, std::ptrdiff_t sourcePitch,
                           std::uint32_t* destination, std::ptrdiff_t destinationPitch, int width,
                           int height, Modulation m) {
    BlendBlock<true>(source, sourcePitch, destination, destinationPitch, width, height, m);
}

void ModulatedBlend::BlendScalar(const std::uint32_t* source, std::ptrdiff_t sourcePitch,
                                 std::uint32_t* destination, std::ptrdiff_t destinationPitch,
                                 int width, int height, Modulation m) {
    BlendBlock<false>(source, sourcePitch, destination, destinationPitch, width, height, m);
}

}  // namespace vorlix
