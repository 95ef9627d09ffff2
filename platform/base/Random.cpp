/*
 * Expands one 32-bit seed into all four state words, so seeding replaces the previous state
 * entirely and equal seeds replay equal sequences.
 */
#include "platform/base/Random.h"

namespace vorlix {

void Random::Seed(std::int32_t seed) {
    std::uint64_t z = static_cast<std::uint32_t>(seed);
    for (auto& word : mState) {
        z += 0x9E3779B97F4A7C15ull;
        std::uint64_t t = z;
        t = (t ^ (t >> 30)) * 0xBF58476D1CE4E5B9ull;
        t = (t ^ (t >> 27)) * 0x94D049BB133111EBull;
        t ^= t >> 31;
        word = static_cast<std::uint32_t>(t);
    }
}

}  // namespace vorlix
