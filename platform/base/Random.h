#pragma once

#include <array>
#include <cstdint>

namespace vorlix {

// The game's seedable pseudo-random generator. Generated levels and the baked seed table
// belong to its exact sequence, so the algorithm below must never change:
//
//   Seed(s):   z = uint64(uint32(s)); then four times, splitmix64:
//                z += 0x9E3779B97F4A7C15; t = z;
//                t = (t ^ (t >> 30)) * 0xBF58476D1CE4E5B9;
//                t = (t ^ (t >> 27)) * 0x94D049BB133111EB;
//                t ^= t >> 31;
//              and state word i = the low 32 bits of the i-th result.
//   Next():    xoshiro128** (Blackman and Vigna, 2018) on the four 32-bit words s0..s3:
//                result = rotl(s1 * 5, 7) * 9;  t = s1 << 9;
//                s2 ^= s0; s3 ^= s1; s1 ^= s2; s0 ^= s3; s2 ^= t; s3 = rotl(s3, 11).
//   Range(a, b): n = b - a (as uint32); when b <= a the result is a and nothing is drawn.
//              Otherwise Lemire's multiply-and-reject: m = uint64(Next()) * n; while the
//              low 32 bits of m are below (2^32 - n) mod n, draw again; result a + (m >> 32).
//              Unbiased.
//   Value():   float(Next() >> 8) / 16777215: one of 2^24 evenly spaced values in [0, 1],
//              both bounds included.
//
// Only fixed-width unsigned arithmetic is used, so every platform gives the same sequence.
class Random {
public:
    explicit Random(std::int32_t seed = 0) { Seed(seed); }

    void Seed(std::int32_t seed);
    std::uint32_t Next();
    // An integer from [a, b); a when b <= a.
    std::int32_t Range(std::int32_t a, std::int32_t b);
    // A float from [0, 1], both bounds reachable.
    float Value();

    // Maps the top 24 bits of a draw onto [0, 1]: 0 gives 0, 0xFFFFFFFF gives exactly 1.
    static float UnitFloat(std::uint32_t bits) {
        return static_cast<float>(bits >> 8) / 16777215.0f;
    }

    // The generator shared by the whole game.
    static Random& Shared();

private:
    std::array<std::uint32_t, 4> mState{};
};

inline std::uint32_t Random::Next() {
    auto rotl = [](std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
    std::uint32_t* s = mState.data();
    const std::uint32_t result = rotl(s[1] * 5u, 7) * 9u;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

inline std::int32_t Random::Range(std::int32_t a, std::int32_t b) {
    if (b <= a) {
        return a;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a);
    std::uint64_t m = static_cast<std::uint64_t>(Next()) * n;
    if (static_cast<std::uint32_t>(m) < n) {
        const std::uint32_t threshold = (0u - n) % n;
        while (static_cast<std::uint32_t>(m) < threshold) {
            m = static_cast<std::uint64_t>(Next()) * n;
        }
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                     static_cast<std::uint32_t>(m >> 32));
}

inline float Random::Value() {
    return UnitFloat(Next());
}

inline Random& Random::Shared() {
    static Random shared;
    return shared;
}

}  // namespace vorlix
