/*
 * Turns unit directions by their index in the clockwise list, and gives Coords its hash and text.
 */
#include "core/Coords.h"

namespace vorlix {

Coords Coords::Rotate(Coords coords, int count) {
    int index = 0;
    for (int i = 0; i < 4; ++i) {
        if (all[static_cast<std::size_t>(i)] == coords) {
            index = i;
            break;
        }
    }
    // C++ remainders keep the sign: right (1) with count -3 gives -2, then 2, which is down.
    const int k = ((index + count) % 4 + 4) % 4;  // any count, negative ones included
    return all[static_cast<std::size_t>(k)];
}

std::size_t Coords::GetHashCode() const {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    // Without the unsigned 32-bit step a negative y would sign-extend over the half that holds x.
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(ux) << 32) | uy);
}

std::string Coords::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace vorlix
